// Linked into every test program.
//  - A message box must never wait for a person: the box seam starts as
//    one that prints the box and answers OK. Tests that look at boxes
//    install their own seam.
//  - Test programs run side by side and the program keeps files of fixed
//    names in the temporary folder (the spill files): each test program
//    gets a temporary folder of its own, removed at exit with the empty
//    folders the tests left in it (files are never deleted here: a file
//    left behind keeps its folder, so it shows).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include "shell/report.h"
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

static int PrintBox(PvHandle, const char *text, const char *caption, u32 style)
{
    std::fprintf(stderr, "[box %s, style %#x] %s\n", caption ? caption : "", (unsigned)style, text ? text : "");
    return PV_IDOK;
}

static std::string &OwnTempFolder(void)
{
    static std::string *folder = new std::string;   // still there when atexit runs
    return *folder;
}

static void RemoveEmptyTempFolders(void)
{
    namespace fs = std::filesystem;
    const std::string &dir = OwnTempFolder();
    if (dir.empty())
        return;
    std::error_code ec;
    std::vector<fs::path> folders;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            folders.push_back(it->path());
    // Deepest first; fs::remove refuses a folder that still holds anything.
    for (auto f = folders.rbegin(); f != folders.rend(); ++f)
        fs::remove(*f, ec);
    fs::remove(dir, ec);
}

static bool PrivateTempFolder(void)
{
#ifdef _WIN32
    char base[MAX_PATH];
    DWORD n = GetTempPathA(sizeof base, base);
    if (!n || n >= sizeof base)
        return false;
    std::string dir = std::string(base) + "pvtest" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    SetEnvironmentVariableA("TMP", dir.c_str());
    SetEnvironmentVariableA("TEMP", dir.c_str());
    OwnTempFolder() = dir;
#else
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/pvtest" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    setenv("TMPDIR", dir.c_str(), 1);
    OwnTempFolder() = dir;
#endif
    std::atexit(RemoveEmptyTempFolders);
    return true;
}

static const bool TestEnvironmentSet = (MessageBoxSeam = PrintBox, PrivateTempFolder());
