// benchtime.h - timing for the benchmarks: a steady clock in seconds and
// the best of several runs, which keeps the noise of a shared machine out.
#pragma once
#include <algorithm>
#include <chrono>

inline double BenchNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

template <class F> double BenchBest(int runs, F fn)
{
    double best = 1e30;
    for (int i = 0; i < runs; i++) {
        double t0 = BenchNow();
        fn();
        best = std::min(best, BenchNow() - t0);
    }
    return best;
}
