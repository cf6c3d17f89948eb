#pragma once
// Data files written for the tests with the data stream itself (not with the
// codecs under test): an INI part, the block of a native file or a whole
// all-binary file, with every announced size free to disagree with the
// arrays that follow. Also runs the independent Python reader over a file.

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vdftest {

struct Contents
{
    quint32 version = 13;
    // The all-binary layout (magic at byte 0, curve and average settings);
    // by default for versions 10 and 11.
    std::optional<bool> allBinary;
    QByteArray ini;          // native files: the text ahead of the separator
    bool separator = true;   // native files: write "\r\n[DATA]\r\n" before the magic
    quint32 frame = 1;
    double timeRes = 1.0;
    quint32 acqStart = 0;
    quint32 y = 0;
    quint32 x = 0;
    std::optional<quint32> n; // the N field; the number of traces when unset
    std::vector<std::vector<double>> traces;
    bool withCount = true;    // native: always; all-binary: with the sum
    quint32 count = 0;
    bool withAverage = false;
    std::vector<double> average;
    // all-binary
    quint8 showI = 1;
    quint8 showIEDF = 1;
    quint8 mode = 1;
    quint16 code = 5;
    QString text;
    QByteArray rawText; // written instead of `text` when not empty
    QByteArray tail;    // bytes after everything
};

// The stream versions the formats name: 4.5 after the native version word,
// 4.3 and 4.4 for the all-binary versions 10 and 11.
inline QByteArray build(const Contents& s)
{
    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    const bool allBinary = s.allBinary.value_or(s.version == 10 || s.version == 11);
    if (!allBinary) {
        ds.writeRawData(s.ini.constData(), s.ini.size());
        if (s.separator)
            ds.writeRawData("\r\n[DATA]\r\n", 10);
        ds << quint32(0xACDCB070) << s.version;
        ds.setVersion(QDataStream::Qt_4_5);
    } else {
        ds << quint32(0xACDCB070) << s.version;
        ds.setVersion(s.version == 10 ? QDataStream::Qt_4_3 : QDataStream::Qt_4_4);
        ds << s.showI << s.showIEDF << s.mode;
        if (s.version == 10)
            ds << s.code;
        else if (!s.rawText.isEmpty())
            ds.writeRawData(s.rawText.constData(), s.rawText.size());
        else
            ds << s.text;
    }
    ds << s.frame << s.timeRes << s.acqStart << s.y << s.x << s.n.value_or(quint32(s.traces.size()));
    for (const auto& t : s.traces)
        for (double v : t)
            ds << v;
    if (s.withCount)
        ds << s.count;
    if (s.withAverage)
        for (double v : s.average)
            ds << v;
    ds.writeRawData(s.tail.constData(), s.tail.size());
    return out;
}

// Doubles of every kind a measurement or a damaged unit can hand over: signs,
// zero of both signs, subnormals, large and tiny magnitudes.
inline std::vector<double> randomTrace(std::mt19937_64& rng, std::size_t size)
{
    std::vector<double> t(size);
    std::uniform_real_distribution<double> volts(-200.0, 200.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (std::size_t i = 0; i < size; ++i) {
        switch (rng() % 8) {
        case 0: t[i] = -0.0; break;
        case 1: t[i] = 4.9e-324 * double(rng() % 1000); break;
        case 2: t[i] = std::ldexp(volts(rng), exponent(rng) % 60); break;
        default: t[i] = volts(rng) * 1e-6; break;
        }
    }
    return t;
}

inline std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline bool writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// What the Python reader printed: "status" and the scalar fields by name,
// the trace lines in order, the average's bit patterns.
struct PyResult
{
    std::string status;
    std::map<std::string, std::string> fields;
    std::vector<std::vector<std::uint64_t>> traces;
    std::optional<std::vector<std::uint64_t>> average;
};

inline std::vector<std::uint64_t> parseBits(std::istringstream& in)
{
    std::vector<std::uint64_t> v;
    std::string word;
    while (in >> word)
        v.push_back(std::stoull(word, nullptr, 16));
    return v;
}

inline PyResult readWithPython(const QString& fileName)
{
    PyResult r;
    const std::string cmd = std::string("/usr/bin/python3 '") + VELTOR_SOURCE_DIR +
                            "/tests/files/read_vdf_block.py' '" + fileName.toStdString() + "' 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return r;
    std::string text;
    char buf[1 << 16];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        text.append(buf, got);
    pclose(pipe);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "trace") {
            r.traces.push_back(parseBits(in));
        } else if (key == "average") {
            std::string rest;
            std::getline(in, rest);
            if (rest != " none") {
                std::istringstream values(rest);
                r.average = parseBits(values);
            }
        } else if (key == "status") {
            in >> r.status;
        } else if (!key.empty()) {
            std::string value;
            std::getline(in >> std::ws, value);
            r.fields[key] = value;
        }
    }
    return r;
}

} // namespace vdftest
