/*
 * Loads the reference cases into memory and compares results with them; a file that cannot be read
 * completely yields no cases at all.
 */
#pragma once
// Reader of the numpy reference file written by make_derivative_fixtures.py.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct DerivativeFixture
{
    std::string name;
    int method = 0;
    unsigned n = 0;
    unsigned frames = 0;
    int result = 0;
    std::vector<double> src;
    std::vector<double> dst;
    // The flux covers usedPoints points from remStart on; the remaining n - remStart - usedPoints
    // are left out at the end.
    unsigned remStart = 0;
    unsigned usedPoints = 0;
    double fluxIonConstant = 0.0;
    std::vector<double> flux;
};

inline std::vector<double> readValues(std::istream& in, std::size_t count)
{
    std::vector<double> values(count);
    for (double& v : values)
        in >> v;
    return values;
}

inline std::vector<DerivativeFixture> loadDerivativeFixtures(const std::string& path)
{
    std::vector<DerivativeFixture> fixtures;
    std::ifstream in(path);
    // Keeps the decimal point readable whatever the global locale is.
    in.imbue(std::locale::classic());
    std::string tag;
    while (in >> tag) {
        if (tag != "case")
            return {};
        DerivativeFixture f;
        in >> f.name >> f.method >> f.n >> f.frames >> f.result;
        in >> tag;
        f.src = readValues(in, 2ull * f.n * f.frames);
        in >> tag;
        f.dst = readValues(in, 1ull * f.n * f.frames);
        in >> tag >> f.remStart >> f.usedPoints >> f.fluxIonConstant;
        f.flux = readValues(in, f.frames);
        // One check covers the whole record, since a failed read leaves the stream failed for all
        // later ones.
        if (!in)
            return {};
        fixtures.push_back(std::move(f));
    }
    return fixtures;
}

// |actual - expected| within 1e-12 of |expected|; an expected 0 must be 0.
inline bool closeRelative(double actual, double expected)
{
    if (expected == 0.0)
        return actual == 0.0;
    // A NaN makes this comparison false, so it never passes as close.
    return std::abs(actual - expected) <= 1e-12 * std::abs(expected);
}
