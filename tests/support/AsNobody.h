// Tests act as another user of the machine here: the unprivileged user nobody.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

constexpr uid_t kNobody = 65534;

// Runs plant in a child process as nobody, as another user of the machine would; it returns
// false when that failed.
inline bool AsNobody(const std::function<bool()>& plant)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0)
            std::_Exit(10);
        std::_Exit(plant() ? 0 : 11);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
