#pragma once
// Records what a trace store tells its owner: curves released, every flux
// announced, every allocation that failed.
#include "tracestore.h"

#include <vector>

struct Recorder
{
    std::vector<double> flux;
    int releases = 0;
    std::vector<quint64> failures;

    void attach(TraceStore& store)
    {
        store.setHooks({[this] { ++releases; }, [this](double v) { flux.push_back(v); },
                        [this](quint64 b) { failures.push_back(b); }});
    }
};
