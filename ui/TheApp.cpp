// The program's one application object is constructed before the roster store (priority 2000) and
// destroyed after it.
#include "QuillmereApp.h"

CQuillmereApp theApp __attribute__((init_priority(1000)));
