// zideztest_res.cpp - entry of ZIDEZTEST.DLL, a resource module for the
// Windows tests of ZIDEZ.DLL.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
