#pragma once
// Data sets, files and external readers shared by the export tests.

#include "tracestore.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace exportfixtures {

// Acquisition `id` of x frames by y points shaped like a measurement: a
// retarding sweep from -10 V to 50 V, a collector current that rises in a
// step near 20 V (negative while ions arrive), moving with the frame and
// with digits down to the last place, so rounding to six figures shows.
inline std::vector<double> acquisition(int id, unsigned x, unsigned y)
{
    std::vector<double> data(2ull * x * y);
    for (unsigned f = 0; f < x; ++f) {
        double* U = data.data() + 2ull * y * f;
        double* I = U + y;
        for (unsigned j = 0; j < y; ++j) {
            U[j] = -10.0 + 60.0 * j / y + 0.001 * id;
            I[j] = -2e-6 * 0.5 * (1.0 - std::tanh((U[j] - 20.0 - 0.7 * f) / 3.0)) +
                   1e-9 * std::sin(1.7 * j + 0.3 * id + f);
        }
    }
    return data;
}

// A store with the cumulative average of `count` acquisitions (ids 1 to
// count), the newest `min(count, 32)` kept in the ring.
inline void fill(TraceStore& store, unsigned x, unsigned y, int count)
{
    store.setAvgEnv(0);
    for (int id = 1; id <= count; ++id) {
        const auto a = acquisition(id, x, y);
        store.addData(a.data(), x, y);
    }
}

inline QByteArray readFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Runs a shell command and returns what it printed on standard output;
// `status` receives its exit status.
inline std::string runCommand(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    status = pclose(pipe);
    return out;
}

inline std::string sourcePath(const char* relative)
{
    return std::string(VELTOR_SOURCE_DIR) + "/" + relative;
}

} // namespace exportfixtures
