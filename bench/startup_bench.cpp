// startup_bench - how long Pictavore takes under Wine to show its frame and
// to end after WM_CLOSE, against a bare Win32 window program (bench/
// barewindow_win.cpp) started the same way in the same run.
//
//   1. Timed rounds: the two programs start alternately (the order swaps
//      each round, so that the machine's load falls on both alike). For
//      each start: (a) from just before CreateProcess until the program's
//      top-level window is visible (polled by class and process id);
//      then, once the program is idle and has settled, (b) from posting
//      WM_CLOSE to that window until the process has ended.
//   2. Traced rounds: the same with PV_STAGE_TRACE set, so that both
//      programs stamp their stages (shell/stagetrace.h); each stamp is
//      shown against the process start or against WM_CLOSE (the counter is
//      one clock for all processes).
// Prints medians and bests, and the ratios Pictavore / bare window (the
// median of the rounds' own ratios is the one to judge by).
//
// Build and run: scripts/bench.sh win startup_bench (12 timed and 3 traced
// rounds; startup_bench.exe [rounds [traced]] under Wine chooses others).
// The native build has no windows to time and only says so.
#include <cstdio>

#ifndef _WIN32
int main()
{
    std::puts("startup_bench: times Windows programs; run it under Wine (scripts/bench.sh win).");
    return 0;
}
#else
#include <windows.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Program {
    const char *pg_exe;        // file name beside this benchmark
    const char *pg_class;      // class of the top-level window to wait for
    const char *pg_label;
};

const Program Bare = { "barewindow.exe", "PvBareWindow", "bare window" };
Program Pictavore = { "pictavore.exe", "FRAMECLASS", "pictavore" };

struct Run {
    bool rn_ok = false;
    double rn_visible = 0;     // ms from CreateProcess to the window visible
    double rn_exit = 0;        // ms from WM_CLOSE to the process ended
    LONGLONG rn_start = 0, rn_close = 0;   // counter values
};

std::string BinDir;
LONGLONG Frequency;

LONGLONG Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double Ms(LONGLONG ticks)
{
    return ticks * 1000.0 / (double)Frequency;
}

struct FindArgs {
    DWORD fa_pid;
    const char *fa_class;
    HWND fa_found;
};

BOOL CALLBACK FindVisible(HWND w, LPARAM p)
{
    FindArgs *a = (FindArgs *)p;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != a->fa_pid || !IsWindowVisible(w))
        return TRUE;
    char cls[64];
    if (GetClassNameA(w, cls, sizeof cls) && lstrcmpA(cls, a->fa_class) == 0) {
        a->fa_found = w;
        return FALSE;
    }
    return TRUE;
}

Run RunOnce(const Program &p)
{
    Run r;
    std::string exe = BinDir + p.pg_exe;
    std::string cmd = "\"" + exe + "\"";
    STARTUPINFOA si = { sizeof si };
    PROCESS_INFORMATION pi = {};
    r.rn_start = Now();
    if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, BinDir.c_str(), &si, &pi)) {
        std::fprintf(stderr, "cannot start %s\n", exe.c_str());
        return r;
    }
    CloseHandle(pi.hThread);
    FindArgs args = { pi.dwProcessId, p.pg_class, nullptr };
    LONGLONG limit = r.rn_start + Frequency * 20;
    while (!args.fa_found && Now() < limit) {
        EnumWindows(FindVisible, (LPARAM)&args);
        if (!args.fa_found) {
            if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0)
                break;
        }
    }
    LONGLONG shown = Now();
    if (!args.fa_found) {
        std::fprintf(stderr, "%s: no window\n", p.pg_label);
        TerminateProcess(pi.hProcess, 99);
        CloseHandle(pi.hProcess);
        return r;
    }
    r.rn_visible = Ms(shown - r.rn_start);
    // Let the start-up finish and whatever it left behind settle, so that
    // the close is timed from a program at rest.
    WaitForInputIdle(pi.hProcess, 10000);
    Sleep(400);
    r.rn_close = Now();
    PostMessageA(args.fa_found, WM_CLOSE, 0, 0);
    DWORD w = WaitForSingleObject(pi.hProcess, 20000);
    LONGLONG ended = Now();
    if (w != WAIT_OBJECT_0) {
        std::fprintf(stderr, "%s: did not end after WM_CLOSE\n", p.pg_label);
        TerminateProcess(pi.hProcess, 99);
    } else {
        r.rn_exit = Ms(ended - r.rn_close);
        r.rn_ok = true;
    }
    CloseHandle(pi.hProcess);
    return r;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Best(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

struct Series {
    std::vector<double> se_visible, se_exit;
    void Add(const Run &r) {
        if (r.rn_ok) {
            se_visible.push_back(r.rn_visible);
            se_exit.push_back(r.rn_exit);
        }
    }
};

// One traced start of a program: its stamps as (name, ms) pairs, start-up
// stamps against the process start and shut-down stamps against WM_CLOSE.
struct Stamp {
    std::string st_name;
    double st_ms;
    bool st_exit;
};

std::vector<Stamp> TracedRun(const Program &p, Run *run)
{
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%sstagetrace.txt", BinDir.c_str());
    DeleteFileA(path);
    SetEnvironmentVariableA("PV_STAGE_TRACE", path);
    *run = RunOnce(p);
    SetEnvironmentVariableA("PV_STAGE_TRACE", nullptr);
    std::vector<Stamp> out;
    FILE *f = std::fopen(path, "r");
    if (!f)
        return out;
    char name[64];
    long long ticks, freq;
    while (std::fscanf(f, "%63s %lld %lld", name, &ticks, &freq) == 3) {
        bool exit = run->rn_close && ticks >= run->rn_close;
        LONGLONG from = exit ? run->rn_close : run->rn_start;
        out.push_back({ name, Ms((LONGLONG)ticks - from), exit });
    }
    std::fclose(f);
    DeleteFileA(path);
    return out;
}

void PrintTrace(const Program &p, int rounds)
{
    std::vector<std::string> order[2];
    std::map<std::string, std::vector<double>> ms[2];
    Series s;
    for (int i = 0; i < rounds; ++i) {
        Run run;
        std::vector<Stamp> stamps = TracedRun(p, &run);
        s.Add(run);
        for (const Stamp &st : stamps) {
            int k = st.st_exit ? 1 : 0;
            if (!ms[k].count(st.st_name))
                order[k].push_back(st.st_name);
            ms[k][st.st_name].push_back(st.st_ms);
        }
    }
    std::printf("\n%s, traced (median of %d; ms since CreateProcess, then since WM_CLOSE; each stamp ends\n"
                "the stage whose length follows it):\n", p.pg_label, rounds);
    for (int k = 0; k < 2; ++k) {
        double last = 0;
        for (const std::string &name : order[k]) {
            double m = Median(ms[k][name]);
            std::printf("  %-16s %8.1f  (+%.1f)\n", name.c_str(), m, m - last);
            last = m;
        }
        if (k == 0)
            std::printf("  %-16s %8.1f  (seen by the harness)\n", "visible", Median(s.se_visible));
        else
            std::printf("  %-16s %8.1f  (+%.1f, seen by the harness)\n", "process ended", Median(s.se_exit),
                        Median(s.se_exit) - last);
    }
}

} // namespace

int main(int argc, char **argv)
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    Frequency = f.QuadPart;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    BinDir = self;
    BinDir.erase(BinDir.find_last_of("\\/") + 1);
    // PV_STARTUP_OTHER=exe,class times another program beside the bare
    // window instead (a variant under study).
    static char other[MAX_PATH];
    if (GetEnvironmentVariableA("PV_STARTUP_OTHER", other, sizeof other) && std::strchr(other, ',')) {
        *std::strchr(other, ',') = 0;
        Pictavore = { other, other + std::strlen(other) + 1, other };
    }
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;
    int traced = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;
    if (FindWindowA(Pictavore.pg_class, nullptr)) {
        std::fprintf(stderr, "a Pictavore frame is already running\n");
        return 1;
    }

    // One start of each first: the first start after a build reads the
    // files cold.
    RunOnce(Bare);
    RunOnce(Pictavore);

    Series bare, pv;
    // Each round's pair is started back to back, so the ratio within a
    // round is the least disturbed by the machine's load changing between
    // rounds: its median is the figure to judge by.
    std::vector<double> roundRatios, roundExtra;
    std::printf("round   bare: visible   exit    pictavore: visible   exit   (ms)\n");
    for (int i = 0; i < rounds; ++i) {
        Run a, b;
        if (i % 2 == 0) {
            a = RunOnce(Bare);
            b = RunOnce(Pictavore);
        } else {
            b = RunOnce(Pictavore);
            a = RunOnce(Bare);
        }
        bare.Add(a);
        pv.Add(b);
        if (a.rn_ok && b.rn_ok) {
            roundRatios.push_back(b.rn_visible / a.rn_visible);
            roundExtra.push_back(b.rn_exit - a.rn_exit);
        }
        std::printf("%5d   %13.1f %6.1f    %18.1f %6.1f\n", i + 1, a.rn_visible, a.rn_exit, b.rn_visible,
                    b.rn_exit);
    }
    double bv = Median(bare.se_visible), pvv = Median(pv.se_visible);
    double be = Median(bare.se_exit), pve = Median(pv.se_exit);
    std::printf("\nmedian  bare: visible %.1f ms, exit %.1f ms;  pictavore: visible %.1f ms, exit %.1f ms\n",
                bv, be, pvv, pve);
    std::printf("best    bare: visible %.1f ms, exit %.1f ms;  pictavore: visible %.1f ms, exit %.1f ms\n",
                Best(bare.se_visible), Best(bare.se_exit), Best(pv.se_visible), Best(pv.se_exit));
    std::printf("start-up ratio (pictavore / bare): %.2f median of the rounds' ratios, %.2f of the medians, "
                "%.2f of the bests  (goal: at most 1.25)\n", Median(roundRatios), bv > 0 ? pvv / bv : 0,
                Best(bare.se_visible) > 0 ? Best(pv.se_visible) / Best(bare.se_visible) : 0);
    std::printf("exit: pictavore ends %.1f ms after the bare window (median of the rounds' differences; "
                "ratio of the medians %.2f)  (goal: at most 500 ms)\n", Median(roundExtra), be > 0 ? pve / be : 0);

    if (traced > 0) {
        PrintTrace(Bare, traced);
        PrintTrace(Pictavore, traced);
    }
    return 0;
}
#endif
