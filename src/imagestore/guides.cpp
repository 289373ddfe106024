// guides.cpp - guides and ruler units.
#include "imagestore/guides.h"

void GuidesDefaultFile(int) {}
void RulerUnitsInit(void) {}
