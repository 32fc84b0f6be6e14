#include "FileState.h"
#include "RosterFixture.h"
#include "RosterHistory.h"
#include "TrashCheck.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::vector<StudentRecord> kThree = {Student("Ann", 20, "Pune", "India", 3.5), Student("Ben", 21, "Pune", "India", 2.5),
                                           Student("Cat", 22, "Delhi", "India", 4.0)};

std::string Unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string RealPath(const std::string& path)
{
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? real : "";
}

// What freedesktop.org's Trash standard asks of an info file: its group, the absolute path escaped as
// a URL path, and the local time of the deletion without a zone.
void ExpectValidInfo(const std::string& name, const std::string& from)
{
    const auto info = TrashInfo(name);
    EXPECT_EQ(info.at(""), "[Trash Info]");
    const std::string path = info.at("Path");
    EXPECT_TRUE(std::regex_match(path, std::regex("/[-A-Za-z0-9_.!~*'()/%]*"))) << path;
    EXPECT_EQ(Unescaped(path), from);
    const std::string date = info.at("DeletionDate");
    ASSERT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << date;
    std::tm tm{};
    ASSERT_TRUE(::strptime(date.c_str(), "%Y-%m-%dT%H:%M:%S", &tm));
    tm.tm_isdst = -1;
    EXPECT_LE(std::abs(std::difftime(std::time(nullptr), std::mktime(&tm))), 120.0) << date;
}

class TrashTest : public RosterFixture {
protected:
    void SetUp() override { EmptyTrash(); }
};

}  // namespace

// Delete All hands the old file itself to the Trash: the same inode, so no byte was copied.
TEST_F(TrashTest, DeleteAllLeavesTheOldRosterInTheTrashWithItsInfo)
{
    const std::filesystem::path folder = m_dir / "my roster 100%";
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "students.bin").string();
    WriteFileAt(path, Bytes(kThree));
    const ino_t old = InodeOf(path);
    CStudentStore store(path);
    RosterHistory history(store);

    ASSERT_TRUE(history.DeleteAll());
    EXPECT_EQ(ReadFileAt(path), "");
    EXPECT_EQ(NamesIn(TrashDir() / "files"), std::vector<std::string>{"students.bin"});
    EXPECT_EQ(NamesIn(TrashDir() / "info"), std::vector<std::string>{"students.bin.trashinfo"});
    EXPECT_TRUE(SameBytes(ReadFileAt(TrashDir() / "files/students.bin"), Bytes(kThree)));
    EXPECT_EQ(InodeOf(TrashDir() / "files/students.bin"), old);
    ExpectValidInfo("students.bin", RealPath(path));
    EXPECT_NE(TrashInfo("students.bin").at("Path").find("/my%20roster%20100%25/students.bin"), std::string::npos);

    // Undo still puts the roster back from memory, byte for byte; the Trash keeps its copy.
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(SameBytes(ReadFileAt(path), Bytes(kThree)));
    // A second roster of that name takes a numbered one; the first stays as it was.
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(NamesIn(TrashDir() / "files"), (std::vector<std::string>{"students.2.bin", "students.bin"}));
    EXPECT_TRUE(SameBytes(ReadFileAt(TrashDir() / "files/students.2.bin"), Bytes(kThree)));
    ExpectValidInfo("students.2.bin", RealPath(path));
    ExpectValidInfo("students.bin", RealPath(path));
}

// A name whose info file exists, or whose file exists without one, is not taken.
TEST_F(TrashTest, ANameTakenInEitherFolderIsPassedOver)
{
    std::filesystem::create_directories(TrashDir() / "files");
    std::filesystem::create_directories(TrashDir() / "info");
    WriteFileAt(TrashDir() / "info/students.bin.trashinfo", "someone else's");
    WriteFileAt(TrashDir() / "files/students.2.bin", "an orphan");
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    ASSERT_TRUE(store.EraseAllRecords());
    EXPECT_TRUE(SameBytes(ReadFileAt(TrashDir() / "files/students.3.bin"), Bytes(kThree)));
    ExpectValidInfo("students.3.bin", RealPath(m_path));
    EXPECT_EQ(ReadFileAt(TrashDir() / "info/students.bin.trashinfo"), "someone else's");
    EXPECT_EQ(ReadFileAt(TrashDir() / "files/students.2.bin"), "an orphan");
    EXPECT_EQ(NamesIn(TrashDir() / "info"), (std::vector<std::string>{"students.3.bin.trashinfo", "students.bin.trashinfo"}));
}

// A link to the roster is not what the user would want back: the file it leads to is.
TEST_F(TrashTest, ALinkedRosterSendsTheFileItLeadsTo)
{
    const std::string real = (m_dir / "real.bin").string();
    WriteFileAt(real, Bytes(kThree));
    std::filesystem::create_symlink(real, m_path);
    CStudentStore store(m_path);
    ASSERT_TRUE(store.EraseAllRecords());
    EXPECT_TRUE(SameBytes(ReadFileAt(TrashDir() / "files/real.bin"), Bytes(kThree)));
    ExpectValidInfo("real.bin", RealPath(real));
}

struct Refusal {
    const char* name;
    // Makes the Trash unable to take the roster at path; false when this machine cannot.
    std::function<bool(std::string& path)> arrange;
};
void PrintTo(const Refusal& r, std::ostream* out)
{
    *out << r.name;
}

class TrashRefusalTest : public TrashTest, public ::testing::WithParamInterface<Refusal> {
protected:
    void TearDown() override
    {
        if (!m_elsewhere.empty())
            std::filesystem::remove_all(m_elsewhere);
    }
    std::string m_elsewhere;
};

// Where the Trash cannot take the roster, Delete All works as it always did, and nothing of
// the attempt is left in the Trash.
TEST_P(TrashRefusalTest, DeleteAllStillEmptiesTheRosterAndLeavesTheTrashAsItWas)
{
    std::string path = m_path;
    if (std::string(GetParam().name) == "another_file_system") {
        // /dev/shm is a memory file system of its own: a real second device, no seam
        char dir[] = "/dev/shm/quillmere-trash-XXXXXX";
        struct stat shm, home;
        if (!::mkdtemp(dir) || ::stat(dir, &shm) != 0 || ::stat(TemporaryHome().c_str(), &home) != 0 || shm.st_dev == home.st_dev)
            GTEST_SKIP() << "no second file system at /dev/shm";
        m_elsewhere = dir;
        path = m_elsewhere + "/students.bin";
    }
    if (!GetParam().arrange(path))
        GTEST_SKIP() << "cannot arrange this here";
    WriteFileAt(path, Bytes(kThree));
    const auto filesBefore = NamesIn(TrashDir() / "files");
    CStudentStore store(path);
    RosterHistory history(store);

    ASSERT_TRUE(history.DeleteAll()) << store.SaveFailure().operation;
    EXPECT_EQ(ReadFileAt(path), "");
    EXPECT_EQ(NamesIn(TrashDir() / "files"), filesBefore);
    EXPECT_EQ(NamesIn(TrashDir() / "info"), std::vector<std::string>{});
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(SameBytes(ReadFileAt(path), Bytes(kThree)));
}

INSTANTIATE_TEST_SUITE_P(Refusals, TrashRefusalTest,
                         ::testing::Values(Refusal{"another_file_system", [](std::string&) { return true; }},
                                           // root ignores the mode when it writes, but the Trash checks it
                                           Refusal{"files_folder_open_to_others",
                                                   [](std::string&) {
                                                       std::filesystem::create_directories(TrashDir() / "files");
                                                       return ::chmod((TrashDir() / "files").c_str(), 0777) == 0;
                                                   }},
                                           Refusal{"trash_a_link_elsewhere",
                                                   [](std::string& path) {
                                                       std::filesystem::create_directories(TrashDir().parent_path());
                                                       const auto elsewhere =
                                                           std::filesystem::path(path).parent_path() / "elsewhere";
                                                       std::filesystem::create_directory(elsewhere);
                                                       std::filesystem::create_directory_symlink(elsewhere, TrashDir());
                                                       return true;
                                                   }},
                                           Refusal{"info_folder_of_another_user",
                                                   [](std::string&) {
                                                       std::filesystem::create_directories(TrashDir() / "info");
                                                       return ::chown((TrashDir() / "info").c_str(), 65534, 65534) == 0;
                                                   }}),
                         ByName{});
