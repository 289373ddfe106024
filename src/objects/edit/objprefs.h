// objects/edit/objprefs.h - the object preferences: the configuration values the tools
// read (ObjectNodeMarkerRadius ... ObjectEditMode, config.h) held in their
// ranges, the curve quality, and a Draw world brought in line with them.
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;

// The curve-quality preference (default 6); ObjApplyPrefs makes it the
// Bezier subdivision limit ObjCurveQuality.
extern i32 ObjPrefCurveQuality;

// Copies the preferences (at start-up, and for command 6027 after the
// Preferences dialog): values outside their ranges are held at the
// nearest end; not at start-up, a Draw window's outline view follows
// ObjectEditMode, and the window's objects are shown again when anything
// changed, its pick frame drawn away first and back after.
void ObjApplyPrefs(int startup, VirtualImage *vi);
