// CWaitCursor shows the busy cursor over the program's windows for as long as the object lives.
// Objects nest; the last one to go gives the normal cursor back.
#pragma once

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
