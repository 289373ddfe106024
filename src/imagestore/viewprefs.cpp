// viewprefs.cpp - preferences of image views that the configuration file
// and queue preferences set.
#include "platform/pvbase.h"

i32 FitPercent = 90;
i32 KeyStepPixels = 1;
i32 PaintInactiveViews = 1;
