// objquery_placeholder.cpp - PLACEHOLDER body of the text-entry query until
// text entry lands: no text is being typed.
#include "objects/objquery.h"
#include "shell/errors.h"

int TextEntryActive(void) { return 0; }
