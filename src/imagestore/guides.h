// guides.h - rulers, guides and the guides file.
#pragma once

// 1: loads the default guides file "ZOL.GUD"; 0: writes it, or deletes it
// when there are no guides.
void GuidesDefaultFile(int load);
// Sets up the grid and ruler units.
void RulerUnitsInit(void);
