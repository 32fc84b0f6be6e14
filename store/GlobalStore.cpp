#include "StudentStore.h"

// The program's one roster is constructed during static initialisation and loaded once the program
// holds its lock. The program's application object is given an earlier priority, so that it is
// constructed first and destroyed last.
CStudentStore g_store __attribute__((init_priority(2000)));
