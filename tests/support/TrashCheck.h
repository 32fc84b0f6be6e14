// These look at the user's Trash in the temporary home, as a test does.
#pragma once

#include "TemporaryHome.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

inline std::filesystem::path TrashDir()
{
    return std::filesystem::path(TemporaryHome()) / ".local/share/Trash";
}

// The tests of one program share the home: each starts from an empty Trash.
inline void EmptyTrash()
{
    std::filesystem::remove_all(TrashDir());
}

inline std::vector<std::string> NamesIn(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    std::error_code none;
    for (const auto& entry : std::filesystem::directory_iterator(dir, none))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the lines of a .trashinfo file, the group header under "", each key's value under its key.
inline std::map<std::string, std::string> TrashInfo(const std::string& name)
{
    std::map<std::string, std::string> keys;
    std::ifstream in(TrashDir() / "info" / (name + ".trashinfo"));
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            keys[""] += line;
        else
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}
