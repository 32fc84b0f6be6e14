// These point the program's one roster, g_store, at a file of a test's own. Nothing else in the
// tests writes its path.
#pragma once

#include "RosterFolder.h"
#include "Students.h"

#include "StudentStore.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Points g_store at `path` (a native path) without reading it.
inline void UseRosterPath(const std::string& path)
{
    if (path.size() >= sizeof g_store.m_szPath)
        std::abort();
    std::memset(g_store.m_szPath, 0, sizeof g_store.m_szPath);
    std::memcpy(g_store.m_szPath, path.data(), path.size());
}

// Points g_store at `path` and loads it as the program does; a missing file is an empty roster.
inline void LoadRosterFrom(const std::string& path)
{
    UseRosterPath(path);
    g_store.WaitForIndexes();
    g_store.m_records.clear();  // A missing file leaves the records as they were.
    g_store.RebuildIndexes();
    g_store.Load();
}

// GlobalRoster loads a roster file in a folder of its own into g_store.
class GlobalRoster : public RosterFolder {
public:
    // There is no roster file at all.
    GlobalRoster() { LoadRosterFrom(Path()); }
    explicit GlobalRoster(const std::vector<StudentRecord>& records)
    {
        if (!WriteFile(Bytes(records)))
            std::abort();
        LoadRosterFrom(Path());
    }
};
