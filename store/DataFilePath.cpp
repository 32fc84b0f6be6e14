/*
 * Turns a drive path into a file directly in the program's data directory and passes other paths
 * through. The directory comes from XDG_DATA_HOME, else from the home directory, and an empty
 * string stands for "not found" all the way up. Nothing here creates a directory.
 */
#include "DataFilePath.h"

#include <cctype>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

bool IsDrivePath(const std::string& path)
{
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

std::string HomeDirectory()
{
    // An unset, empty or relative HOME falls through to the user database.
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return pw->pw_dir;
    return {};
}

}  // namespace

std::string DataHome()
{
    // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return xdg;
    const std::string home = HomeDirectory();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string DataDirectory()
{
    const std::string home = DataHome();
    return home.empty() ? std::string() : home + "/quillmere";
}

std::string NativeDataPath(const std::string& storedPath)
{
    if (!IsDrivePath(storedPath))
        return storedPath;
    const std::string dir = DataDirectory();
    if (dir.empty())
        return {};
    // IsDrivePath has made sure of a slash, so the search succeeds. Folders are dropped:
    // c:\a\students.bin and c:\students.bin give the same file.
    const std::size_t nameStart = storedPath.find_last_of("\\/") + 1;
    return dir + "/" + storedPath.substr(nameStart);
}
