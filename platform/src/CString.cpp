/*
 * Loads string resources; an unknown id leaves the text unchanged.
 */
#include "platform/CString.h"

#include "platform/ResourceRegistry.h"

BOOL CString::LoadString(UINT nID)
{
    const char* s = qm::FindStringResource(nID);
    if (!s)
        return FALSE;
    m_s = s;
    return TRUE;
}
