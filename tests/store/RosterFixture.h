/*
 * Gives a test its own temporary folder and the helpers to build records, turn them into the raw
 * bytes of a roster file and compare such bytes. SetUp makes the folder and points m_path into it
 * but writes no file, so a test first decides what lies there and then opens a store on it.
 * WriteFile and ReadFile work on m_path, and their static forms take any other path.
 */
#pragma once

#include "StudentRecord.h"
#include "StudentStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

inline StudentRecord MakeRecord(const std::string& name, int age, double gpa, const std::string& city = "Pune",
                                const std::string& country = "India")
{
    StudentRecord r{};
    // A text that fills its field is cut there and gets no terminator; a shorter one ends at the
    // zero bytes the braces above left.
    std::memcpy(r.szName, name.data(), std::min(name.size(), sizeof r.szName));
    std::memcpy(r.szCity, city.data(), std::min(city.size(), sizeof r.szCity));
    std::memcpy(r.szCountry, country.data(), std::min(country.size(), sizeof r.szCountry));
    r.nAge = age;
    r.dGPA = gpa;
    return r;
}

// Compares file contents without printing kilobytes of binary on a mismatch.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Ends at the shorter length when one string begins the other: "ab" against "abc" tells byte
    // 2.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected; first difference at byte " << at;
}

inline std::string Bytes(std::span<const StudentRecord> records)
{
    return std::string(reinterpret_cast<const char*>(records.data()), records.size_bytes());
}
// For a braced list of records.
inline std::string Bytes(const std::vector<StudentRecord>& records) { return Bytes(std::span(records)); }

// A temporary folder holding a roster file, removed with everything in it.
class RosterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char templ[] = "/tmp/quillmere-test-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
        m_path = (m_dir / "students.bin").string();
    }
    void TearDown() override
    {
        // With an error code remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    void WriteFile(const std::string& bytes) const { WriteFileAt(m_path, bytes); }
    static void WriteFileAt(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    std::string ReadFile() const { return ReadFileAt(m_path); }
    static std::string ReadFileAt(const std::string& path)
    {
        // A file that cannot be opened reads as empty, just like an empty one.
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool FileExists() const { return std::filesystem::exists(m_path); }
    std::vector<std::string> DirectoryEntries() const
    {
        // The order of the names is unspecified; sort them before comparing more than one.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::filesystem::path m_dir;
    std::string m_path;
};
