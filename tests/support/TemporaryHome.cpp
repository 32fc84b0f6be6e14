#include "TemporaryHome.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kHomeVariable = "QUILLMERE_TEST_HOME";

// A test program started by another (a death test run afresh, a benchmark's fresh process)
// makes its home inside its parent's: however it ends, even by _Exit, the parent's removal
// takes it along.
std::string Base()
{
    std::error_code ignored;
    const char* parent = std::getenv(kHomeVariable);
    if (parent && *parent == '/' && std::filesystem::is_directory(parent, ignored))
        return parent;
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp == '/' ? tmp : "/tmp";
}

extern "C" char** environ;

// No test reaches a server the machine or the user has set up: QUILLMERE_SERVER and every PG*
// variable go, and the password and service files libpq would read point at nothing.
void ClearServerEnvironment(const std::string& home)
{
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "PG", 2) == 0)
            names.emplace_back(*entry, std::strcspn(*entry, "="));
    for (const std::string& name : names)
        unsetenv(name.c_str());
    unsetenv("QUILLMERE_SERVER");
    const std::string nothing = home + "/no-such-file";
    setenv("PGPASSFILE", nothing.c_str(), 1);
    setenv("PGSERVICEFILE", nothing.c_str(), 1);
    setenv("PGSYSCONFDIR", nothing.c_str(), 1);
}

class Home {
public:
    Home()
    {
        std::string templ = Base() + "/quillmere-test-home-XXXXXX";
        if (!mkdtemp(templ.data())) {
            std::perror("cannot make a temporary home for the test");
            std::_Exit(2);
        }
        m_path = templ;
        // Others may pass through, not look in: tests that drop to the user nobody must
        // reach their own folders inside.
        chmod(m_path.c_str(), 0711);
        setenv(kHomeVariable, m_path.c_str(), 1);
        setenv("HOME", m_path.c_str(), 1);
        setenv("XDG_DATA_HOME", (m_path + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_path + "/.config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_path + "/.cache").c_str(), 1);
        setenv("XDG_STATE_HOME", (m_path + "/.local/state").c_str(), 1);
        ClearServerEnvironment(m_path);
    }
    ~Home()
    {
        // A forked child that ends normally must not take its parent's home with it.
        if (getpid() != m_owner)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    pid_t m_owner = getpid();
};

// No priority comes earlier: the home is made before the application object (1000) and the store (2000).
Home g_home __attribute__((init_priority(101)));

}  // namespace

const std::string& TemporaryHome()
{
    return g_home.Path();
}
