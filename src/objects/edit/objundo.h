// objects/edit/objundo.h - object undo checkpoints.
#pragma once

struct VirtualImage;

// Copies every object and the layer table of the record's world into its
// undo lists before a change of all objects; 1, or 0 when it cannot.
int ObjUndoCheckpointAll(VirtualImage *vi);
