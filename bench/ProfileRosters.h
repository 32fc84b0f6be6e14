// Rosters of the three shapes that ../shared/rosters/make-roster.py writes, for every benchmark:
//   school     real-looking "First Last" names in UTF-8, common names repeating, skewed places;
//   numbered   the same with a student number after each name (long shared prefixes);
//   generated  five random capitals, as Simulate makes them.
// The files are the script's own output: taken from QUILLMERE_ROSTERS (a folder holding
// <profile>-<n>.bin, such as a copy made earlier) where the file lies there, else written by
// the script once a run into the benchmark's temporary folder. Same arguments, same bytes.
#pragma once

#include "RecordArray.h"
#include "StudentRecord.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace rosters {

enum Profile { School, Numbered, Generated };
inline constexpr Profile kProfiles[] = {School, Numbered, Generated};

inline const char* NameOf(Profile profile)
{
    return profile == School ? "school" : profile == Numbered ? "numbered" : "generated";
}

// The roster file of n students of profile; the script's file is kept in dir for the run.
inline std::string File(Profile profile, std::size_t n, const std::filesystem::path& dir)
{
    const std::string name = std::string(NameOf(profile)) + "-" + std::to_string(n) + ".bin";
    if (const char* given = std::getenv("QUILLMERE_ROSTERS"))
        if (const std::filesystem::path path = std::filesystem::path(given) / name; std::filesystem::exists(path))
            return path.string();
    const std::filesystem::path path = dir / name;
    if (!std::filesystem::exists(path)) {
        const std::string count = std::to_string(n);
        const pid_t child = ::fork();
        if (child == 0) {
            ::execlp("python3", "python3", QUILLMERE_ROSTER_SCRIPT, count.c_str(), path.c_str(), "--profile", NameOf(profile),
                     static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::abort();
    }
    return path.string();
}

// The students of that file, read once a run.
inline const RecordArray& Students(Profile profile, std::size_t n, const std::filesystem::path& dir)
{
    static std::map<std::pair<Profile, std::size_t>, RecordArray> read;
    auto it = read.find({profile, n});
    if (it == read.end()) {
        const std::string path = File(profile, n, dir);
        RecordArray records(std::filesystem::file_size(path) / sizeof(StudentRecord));
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        auto* bytes = reinterpret_cast<char*>(records.data());
        const std::size_t size = records.size() * sizeof(StudentRecord);
        for (std::size_t done = 0; done < size;) {
            const ssize_t got = fd < 0 ? -1 : ::read(fd, bytes + done, size - done);
            if (got <= 0)
                std::abort();
            done += static_cast<std::size_t>(got);
        }
        ::close(fd);
        it = read.emplace(std::pair{profile, n}, std::move(records)).first;
    }
    return it->second;
}

// A benchmark's profile is its last argument; its label names it.
inline Profile ProfileOf(benchmark::State& state, int argument = 1)
{
    const auto profile = static_cast<Profile>(state.range(argument));
    state.SetLabel(NameOf(profile));
    return profile;
}

// Each size given with each profile.
inline void Sizes(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> sizes)
{
    for (const int64_t n : sizes)
        for (const Profile profile : kProfiles)
            b->Args({n, profile});
}

}  // namespace rosters
