// The GoogleTest fixture gives each test a roster file's folder of its own (see RosterFolder.h).
#pragma once

#include "RosterFolder.h"
#include "Students.h"

#include "StudentStore.h"

#include <gtest/gtest.h>

// Compares file contents without printing kilobytes of binary on a mismatch.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected; first difference at byte " << at;
}

// Names a parameterised test by its table row's `name`, so that test names read as words
// and stay the same from run to run.
struct ByName {
    template <class Info> std::string operator()(const Info& row) const { return row.param.name; }
};

class RosterFixture : public ::testing::Test {
protected:
    void WriteFile(const std::string& bytes) const { WriteFileAt(m_path, bytes); }
    static void WriteFileAt(const std::string& path, const std::string& bytes)
    {
        ASSERT_TRUE(RosterFolder::WriteFileAt(path, bytes)) << path;
    }
    std::string ReadFile() const { return m_folder.ReadFile(); }
    static std::string ReadFileAt(const std::string& path) { return RosterFolder::ReadFileAt(path); }
    bool FileExists() const { return m_folder.FileExists(); }
    std::vector<std::string> DirectoryEntries() const { return m_folder.Entries(); }

    RosterFolder m_folder;
    const std::filesystem::path m_dir = m_folder.Dir();
    const std::string m_path = m_folder.Path();
};
