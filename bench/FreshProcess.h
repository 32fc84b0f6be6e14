// One measurement in a fresh process, as a user meets the program when it starts: the
// benchmark runs its own binary again with "--fresh <role> <argument>", and the child reports
// the time since the parent started it, its peak memory and its memory at the report, then
// ends as usual. The peak is the kernel's high-water mark of the child's own memory (VmHWM):
// getrusage's ru_maxrss would keep the parent's peak across the exec.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace fresh {

inline long long NowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

struct Result {
    double seconds = -1;  // from the parent's spawn to the child's report
    double peakBytes = -1;
    double residentBytes = -1;  // at the report
};

// A line of this process's /proc status, in kB: "VmHWM" its peak resident memory since
// its exec, "VmRSS" its resident memory now.
inline long StatusKb(const char* field)
{
    long kb = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
                kb = std::atol(line + length + 1);
                break;
            }
        std::fclose(status);
    }
    return kb;
}

// In the child: what the parent reads back.
inline void Report(long long startNs)
{
    const long long elapsed = NowNs() - startNs;
    std::printf("%lld %ld %ld\n", elapsed, StatusKb("VmHWM"), StatusKb("VmRSS"));
    std::fflush(stdout);
}

// Runs this program as "--fresh role argument start-time" and reads its report.
inline Result Run(const std::string& role, const std::string& argument)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const long long start = NowNs();
    const std::string startText = std::to_string(start);
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), const_cast<char*>("--fresh"), const_cast<char*>(role.c_str()),
                    const_cast<char*>(argument.c_str()), const_cast<char*>(startText.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Result result;
    if (rc == 0) {
        char text[128] = {};
        std::size_t got = 0;
        ssize_t n = 0;
        while (got < sizeof text - 1 && (n = read(out[0], text + got, sizeof text - 1 - got)) > 0)
            got += static_cast<std::size_t>(n);
        int status = 0;
        waitpid(pid, &status, 0);
        long long ns = 0;
        long peakKb = 0, residentKb = 0;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
            std::sscanf(text, "%lld %ld %ld", &ns, &peakKb, &residentKb) == 3)
            result = {static_cast<double>(ns) / 1e9, static_cast<double>(peakKb) * 1024.0,
                      static_cast<double>(residentKb) * 1024.0};
    }
    close(out[0]);
    return result;
}

// In main(): whether this process is a child, and then its arguments.
struct ChildArguments {
    std::string role;
    std::string argument;
    long long startNs;
};
inline bool IsChild(int argc, char** argv, ChildArguments* child)
{
    if (argc != 5 || std::strcmp(argv[1], "--fresh") != 0)
        return false;
    *child = {argv[2], argv[3], std::atoll(argv[4])};
    return true;
}

}  // namespace fresh
