#include "shell/startup.h"
int PictavoreMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
