// Every benchmark takes its rosters in the three shapes that the office's roster script
// (make-roster.py) writes (tests/support/RosterProfiles.h makes them byte for byte as the script
// does):
//   school     real-looking "First Last" names in UTF-8, common names repeating, skewed places;
//   numbered   the same with a student number after each name (long shared prefixes);
//   generated  five random capitals, as Simulate makes them.
// A file is taken from QUILLMERE_ROSTERS (a folder holding <profile>-<n>.bin, such as a copy
// made earlier) where it lies there, else written once a run into the benchmark's folder.
#pragma once

#include "RecordArray.h"
#include "RosterProfiles.h"
#include "StudentRecord.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Returns the students of n of profile, made once a run.
inline const RecordArray& Students(Profile profile, std::size_t n)
{
    static std::map<std::pair<Profile, std::size_t>, RecordArray> made;
    auto it = made.find({profile, n});
    if (it == made.end())  // The two enumerations name the same three in the same order.
        it = made.emplace(std::pair{profile, n}, ProfileStudents(static_cast<RosterProfile>(profile), n)).first;
    return it->second;
}

// Returns the roster file of n students of profile, kept in dir for the run.
inline std::string File(Profile profile, std::size_t n, const std::filesystem::path& dir)
{
    const std::string name = std::string(NameOf(profile)) + "-" + std::to_string(n) + ".bin";
    if (const char* given = std::getenv("QUILLMERE_ROSTERS"))
        if (const std::filesystem::path path = std::filesystem::path(given) / name; std::filesystem::exists(path))
            return path.string();
    const std::filesystem::path path = dir / name;
    if (!std::filesystem::exists(path)) {
        const RecordArray& students = Students(profile, n);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(students.data()),
                  static_cast<std::streamsize>(students.size() * sizeof(StudentRecord)));
        if (!out.flush())
            std::abort();
    }
    return path.string();
}

// A benchmark's profile is its last argument; its label names it.
inline Profile ProfileOf(benchmark::State& state, int argument = 1)
{
    const auto profile = static_cast<Profile>(state.range(argument));
    state.SetLabel(NameOf(profile));
    return profile;
}

// Gives each size with each profile.
inline void Sizes(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> sizes)
{
    for (const int64_t n : sizes)
        for (const Profile profile : kProfiles)
            b->Args({n, profile});
}

}  // namespace rosters
