// The benchmarks' rosters are the office's roster script's to the byte: the figures measured on
// them stand beside those measured on the script's files. The fingerprints are of the script's
// own output (make-roster.py N OUT --profile P --seed S).
#include "RosterProfiles.h"
#include "Students.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

uint64_t Fingerprint(const RecordArray& records)  // The fingerprint is FNV-1a over the file's bytes.
{
    uint64_t hash = 0xcbf29ce484222325u;
    const auto* bytes = reinterpret_cast<const unsigned char*>(records.data());
    for (std::size_t i = 0; i < records.size() * sizeof(StudentRecord); ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3u;
    return hash;
}

struct ScriptOutput {
    const char* what;
    RosterProfile profile;
    std::size_t students;
    uint32_t seed;
    uint64_t fingerprint;
};

class RosterProfilesTest : public ::testing::TestWithParam<ScriptOutput> {};

TEST_P(RosterProfilesTest, sameBytesAsTheScript)
{
    const ScriptOutput& script = GetParam();
    EXPECT_EQ(Fingerprint(ProfileStudents(script.profile, script.students, script.seed)), script.fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Profiles, RosterProfilesTest,
                         ::testing::Values(ScriptOutput{"school", RosterProfile::School, 20'000, 1, 0x3733b75e102c0302u},
                                           ScriptOutput{"numbered", RosterProfile::Numbered, 20'000, 1, 0xe84ddfb4cadf2787u},
                                           ScriptOutput{"generated", RosterProfile::Generated, 20'000, 1, 0x15b8a47e7f7bb002u},
                                           ScriptOutput{"school_seed_11", RosterProfile::School, 5'000, 11, 0xa462a1188098bd85u}),
                         [](const auto& output) { return std::string(output.param.what); });

TEST(RosterProfilesTest, firstStudentsAsTheScriptWritesThem)
{
    const RecordArray school = ProfileStudents(RosterProfile::School, 2);
    EXPECT_EQ(Bytes(std::span(school.data(), 1)), Bytes({Student("Ben Takahashi", 14, "Delhi", "India", 3.36)}));
    EXPECT_EQ(Bytes(std::span(school.data() + 1, 1)), Bytes({Student("Hannah N. Johnson", 22, "Toronto", "Canada", 3.01)}));
}

}  // namespace
