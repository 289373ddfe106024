// objects/model/msg_objects.h - message texts of this subsystem.
// X(name, text): one MessageTable entry each; see shell/msgtable.h.
#pragma once

// Applies X to each message name and its text, so one list can yield whatever the passed X builds
// from the pair. The placeholders bind the callers: MSG_OBJ_SOURCE_ERROR takes a string and then
// an int, MSG_OBJ_IMPORT_READING two strings, and changing a text's placeholders means changing
// its callers.
#define PV_MSGS_OBJECTS(X) \
    X(MSG_OBJ_SOURCE_ERROR, "File: '%s', Line: %d") \
    X(MSG_OBJ_APPLYING_SOFTNESS, "Applying Softness") \
    X(MSG_OBJ_COMPOSE_ERROR, "Compose Error") \
    X(MSG_OBJ_PASTE_OUTSIDE, "No Part of Paste Image is Within Target Image") \
    X(MSG_OBJ_UNABLE_TO_PASTE, "Unable to Paste Image") \
    X(MSG_OBJ_INVALID_FILE, "Invalid Object File:\n'%s'") \
    X(MSG_OBJ_IMPORT_NO_SIZE, "Unable to Get Size of Import Image") \
    X(MSG_OBJ_IMPORT_NO_PROXY, "Unable to Create Proxy from Import Image") \
    X(MSG_OBJ_IMPORT_READING, "Reading '%s' %s...") \
    X(MSG_OBJ_RENDERING_BITMAP, "Rendering Bitmap '%s', Press <Esc> To Cancel.") \
    X(MSG_OBJ_NO_FRAME_PROXY, "Unable To Display Frame Proxy Image") \
    X(MSG_OBJ_SELECT_IMAGE_FILE, "Select Image File") \
    X(MSG_OBJ_FILE_NAME_MISSING, "File Name Is Missing or Invalid")
