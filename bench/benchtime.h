// benchtime.h - timing for the benchmarks: a steady clock in seconds and
// the best of several runs, which keeps the noise of a shared machine out.
#pragma once
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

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

// Times two renders of the same work in alternating rounds, so that a
// shared machine's load falls on both alike: each round repeats a render
// often enough to last about `roundSeconds`, and the best of `rounds`
// rounds counts (the load of other machines on the host comes in bursts
// longer than a round). Seconds per render of each.
inline void BenchTimePair(const std::function<void()> &a, const std::function<void()> &b, double roundSeconds,
                          int rounds, double *ta, double *tb)
{
    auto reps = [roundSeconds](const std::function<void()> &f) {
        const double t = BenchBest(1, f);
        return std::max(1, (int)(roundSeconds / std::max(t, 1e-6)));
    };
    const int ra = reps(a), rb = reps(b);
    *ta = *tb = 1e30;
    for (int round = 0; round < rounds; round++) {
        *ta = std::min(*ta, BenchBest(1, [&] { for (int i = 0; i < ra; i++) a(); }) / ra);
        *tb = std::min(*tb, BenchBest(1, [&] { for (int i = 0; i < rb; i++) b(); }) / rb);
    }
}

// BenchTimePair for any number of renders of the same work: one round
// runs each in turn, and the best round of each counts. Seconds per
// render, into t (as many as fns).
inline void BenchTimeSet(const std::vector<std::function<void()>> &fns, double roundSeconds, int rounds,
                         std::vector<double> *t)
{
    std::vector<int> reps;
    for (const auto &f : fns) {
        const double once = BenchBest(1, f);
        reps.push_back(std::max(1, (int)(roundSeconds / std::max(once, 1e-6))));
    }
    t->assign(fns.size(), 1e30);
    for (int round = 0; round < rounds; round++)
        for (size_t k = 0; k < fns.size(); k++)
            (*t)[k] = std::min((*t)[k], BenchBest(1, [&] { for (int i = 0; i < reps[k]; i++) fns[k](); }) / reps[k]);
}
