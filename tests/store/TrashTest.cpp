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

// Checks what freedesktop.org's Trash standard asks of an info file: its group, the absolute path
// escaped as a URL path, and the local time of the deletion without a zone.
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

// Delete All moves the old file itself into the Trash: the same inode, so no byte was copied,
// and the roster's path is left free for the desktop's Restore.
TEST_F(TrashTest, DeleteAllMovesTheOldRosterIntoTheTrashWithItsInfo)
{
    const std::filesystem::path folder = m_dir / "my roster 100%";
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "students.bin").string();
    WriteFileAt(path, Bytes(kThree));
    const ino_t old = InodeOf(path);
    const std::string real = RealPath(path);
    CStudentStore store(path);
    RosterHistory history(store);

    ASSERT_TRUE(history.DeleteAll());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(store.HasUnsavedChanges());
    EXPECT_EQ(NamesIn(TrashDir() / "files"), std::vector<std::string>{"students.bin"});
    EXPECT_EQ(NamesIn(TrashDir() / "info"), std::vector<std::string>{"students.bin.trashinfo"});
    EXPECT_TRUE(SameBytes(ReadFileAt(TrashDir() / "files/students.bin"), Bytes(kThree)));
    EXPECT_EQ(InodeOf(TrashDir() / "files/students.bin"), old);
    ExpectValidInfo("students.bin", real);
    EXPECT_NE(TrashInfo("students.bin").at("Path").find("/my%20roster%20100%25/students.bin"), std::string::npos);
    EXPECT_EQ(CStudentStore(path).m_records.size(), 0u) << "no file reads as an empty roster";

    // Undo puts the roster back from memory, byte for byte; the Trash keeps its copy.
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(SameBytes(ReadFileAt(path), Bytes(kThree)));
    // On Redo, the Trash already holds this roster, so no second copy goes there.
    ASSERT_TRUE(history.Redo());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(NamesIn(TrashDir() / "files"), std::vector<std::string>{"students.bin"});
    EXPECT_EQ(NamesIn(TrashDir() / "info"), std::vector<std::string>{"students.bin.trashinfo"});

    // A different roster at the path is a second entry of a numbered name; the first stays.
    ASSERT_TRUE(history.Undo());
    ASSERT_TRUE(history.Add(Student("Dan", 23, "Pune", "India", 3.0)));
    ASSERT_TRUE(history.DeleteAll());
    EXPECT_EQ(NamesIn(TrashDir() / "files"), (std::vector<std::string>{"students.2.bin", "students.bin"}));
    EXPECT_EQ(ReadFileAt(TrashDir() / "files/students.2.bin").size(), 4 * sizeof(StudentRecord));
    ExpectValidInfo("students.2.bin", real);
    ExpectValidInfo("students.bin", real);
}

// A crash between the info file and the move leaves an info file without its file. The next
// Delete All removes those this program wrote for this roster, and no other entry.
TEST_F(TrashTest, InfoFilesACrashLeftWithoutTheirFileAreRemovedAtTheNextDeleteAll)
{
    const std::string real = RealPath(m_dir.string()) + "/students.bin";
    std::filesystem::create_directories(TrashDir() / "files");
    std::filesystem::create_directories(TrashDir() / "info");
    const auto info = [](const std::string& path) {
        return "[Trash Info]\nPath=" + path + "\nDeletionDate=2026-12-31T10:00:00\n";
    };
    const std::map<std::string, std::string> planted = {
        {"students.bin.trashinfo", info(real)},                         // It is ours, so it goes.
        {"students.7.bin.trashinfo", info(real)},                       // It is ours, so it goes.
        {"students.3.bin.trashinfo", info(real)},                       // Its file is there, so it stays.
        {"students.4.bin.trashinfo", info("/elsewhere/students.bin")},  // It has another path, so it stays.
        {"students.5.bin.trashinfo", info(real) + "X-Other=1\n"},       // It is not as we write it, so it stays.
        {"notes.txt.trashinfo", info(real)},                            // It has another name, so it stays.
    };
    for (const auto& [name, text] : planted)
        WriteFileAt(TrashDir() / "info" / name, text);
    WriteFileAt(TrashDir() / "files/students.3.bin", "kept");
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    ASSERT_TRUE(store.EraseAllRecords());
    EXPECT_EQ(NamesIn(TrashDir() / "info"),
              (std::vector<std::string>{"notes.txt.trashinfo", "students.3.bin.trashinfo", "students.4.bin.trashinfo",
                                        "students.5.bin.trashinfo", "students.bin.trashinfo"}));
    EXPECT_EQ(NamesIn(TrashDir() / "files"), (std::vector<std::string>{"students.3.bin", "students.bin"}));
    EXPECT_TRUE(SameBytes(ReadFileAt(TrashDir() / "files/students.bin"), Bytes(kThree)));
    ExpectValidInfo("students.bin", real);
    for (const char* stays :
         {"students.3.bin.trashinfo", "students.4.bin.trashinfo", "students.5.bin.trashinfo", "notes.txt.trashinfo"})
        EXPECT_EQ(ReadFileAt(TrashDir() / "info" / stays), planted.at(stays));
}

// A name whose info file exists, or whose file exists without one, is not taken.
TEST_F(TrashTest, ANameTakenInEitherFolderIsPassedOver)
{
    std::filesystem::create_directories(TrashDir() / "files");
    std::filesystem::create_directories(TrashDir() / "info");
    WriteFileAt(TrashDir() / "info/students.bin.trashinfo", "someone else's");
    WriteFileAt(TrashDir() / "files/students.2.bin", "an orphan");
    WriteFile(Bytes(kThree));
    const std::string real = RealPath(m_path);
    CStudentStore store(m_path);
    ASSERT_TRUE(store.EraseAllRecords());
    EXPECT_FALSE(FileExists());
    EXPECT_TRUE(SameBytes(ReadFileAt(TrashDir() / "files/students.3.bin"), Bytes(kThree)));
    ExpectValidInfo("students.3.bin", real);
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
    const std::string realPath = RealPath(real);
    CStudentStore store(m_path);
    ASSERT_TRUE(store.EraseAllRecords());
    EXPECT_TRUE(SameBytes(ReadFileAt(TrashDir() / "files/real.bin"), Bytes(kThree)));
    ExpectValidInfo("real.bin", realPath);
    EXPECT_TRUE(std::filesystem::is_symlink(m_path)) << "the link stays, leading to where the file was";
}

struct Refusal {
    const char* name;
    // Makes the Trash unable to take the roster at path; it returns false when this machine cannot.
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
        // /dev/shm is a memory file system of its own: a real second device, with no seam.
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
                                           // Root ignores the mode when it writes, but the Trash checks it.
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
