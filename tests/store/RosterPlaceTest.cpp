// These test where the program finds its roster, and whether another user could have a hand in it.
#include "RosterPlace.h"
#include "AsNobody.h"
#include "RosterFixture.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Lays out folders, links and owners under the fixture's folder, passes the resulting path to
// LocateRoster, and checks the file, lockFile and unsafe it returns. One table holds layouts that
// must be accepted, with the place the path leads to; the other holds layouts that must be
// refused, with the path and the words the reason must contain. Layouts that need another owner or
// group return an empty path when they cannot be set up, and the test is then skipped. The tests
// at the end cover what must not be created, paths that lead to no regular file, and the empty
// path. ModeOf gives 0 when stat fails, so a missing folder cannot pass for one with mode 0700.
mode_t ModeOf(const fs::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The chmod is needed because the umask trims the mode of a new folder: with umask 022, 0777 would
// end up as 0755. Missing parents are made too, but they keep the default mode; path alone gets
// the given one.
void MakeFolder(const fs::path& path, mode_t mode)
{
    fs::create_directories(path);
    // A failed assertion returns from this helper alone, and the caller carries on.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// The path that build returns need not exist yet: several cases leave the file, or even its
// folder, for LocateRoster to deal with.
struct PlaceCase {
    const char* name;
    // Builds the case under dir and returns the roster path the program would use.
    std::function<fs::path(const fs::path& dir)> build;
    const char* file;  // The roster really lies here, relative to dir.
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class RosterPlaceTest : public RosterFixture, public ::testing::WithParamInterface<PlaceCase> {};

}  // namespace

TEST_P(RosterPlaceTest, LockSitsBesideTheFileThePathLeadsTo)
{
    const fs::path given = GetParam().build(m_dir);
    const RosterPlace place = LocateRoster(given);
    const fs::path expected = m_dir / GetParam().file;
    EXPECT_EQ(place.unsafe, "");
    EXPECT_EQ(place.file, expected.string());
    // The lock takes its name from the resolved file, not from the given path, so two paths that
    // lead to one roster share one lock. For SymlinkedFile that is real/roster.bin.lock, with
    // nothing beside data/students.bin.
    EXPECT_EQ(place.lockFile, expected.string() + ".lock");
    // A folder the first start needs is made private.
    EXPECT_EQ(ModeOf(expected.parent_path()), mode_t(0700));
}

INSTANTIATE_TEST_SUITE_P(Paths, RosterPlaceTest,
                         ::testing::Values(PlaceCase{"PlainFile",
                                                     [](const fs::path& dir) {
                                                         // An empty file will do, since the test looks at the
                                                         // place and not at the records. The mode check then
                                                         // falls on the fixture's own folder, which must be
                                                         // 0700.
                                                         RosterFolder::WriteFileAt(dir / "students.bin", "");
                                                         return dir / "students.bin";
                                                     },
                                                     "students.bin"},
                                           PlaceCase{"MissingFolders",
                                                     [](const fs::path& dir) { return dir / "share/quillmere/students.bin"; },
                                                     "share/quillmere/students.bin"},
                                           PlaceCase{"SymlinkedFile",
                                                     [](const fs::path& dir) {
                                                         MakeFolder(dir / "data", 0700);
                                                         MakeFolder(dir / "real", 0700);
                                                         RosterFolder::WriteFileAt(dir / "real/roster.bin", "");
                                                         // A relative target counts from the folder that
                                                         // holds the link: data/../real/roster.bin is
                                                         // real/roster.bin. Resolved from the working
                                                         // directory, it would lead elsewhere.
                                                         fs::create_symlink("../real/roster.bin", dir / "data/students.bin");
                                                         return dir / "data/students.bin";
                                                     },
                                                     "real/roster.bin"},
                                           PlaceCase{"SymlinkedFolder",
                                                     [](const fs::path& dir) {
                                                         MakeFolder(dir / "real", 0700);
                                                         // Here the folder is the link, and students.bin does
                                                         // not exist in it yet, so the folder part must be
                                                         // resolved even without a file.
                                                         fs::create_directory_symlink(dir / "real", dir / "data");
                                                         return dir / "data/students.bin";
                                                     },
                                                     "real/students.bin"},
                                           PlaceCase{"LinkToALink",
                                                     [](const fs::path& dir) {
                                                         MakeFolder(dir / "data", 0700);
                                                         MakeFolder(dir / "mid", 0700);
                                                         // The chain mixes an absolute and a relative target:
                                                         // data/students.bin leads to mid/link, and that to
                                                         // mid/../real/roster.bin. The folder real does not
                                                         // exist, so LocateRoster has to make it with mode
                                                         // 0700.
                                                         fs::create_symlink(dir / "mid/link", dir / "data/students.bin");
                                                         fs::create_symlink("../real/roster.bin", dir / "mid/link");
                                                         return dir / "data/students.bin";
                                                     },
                                                     "real/roster.bin"},
                                           PlaceCase{"UnderAStickyFolderOpenToAll",
                                                     [](const fs::path& dir) {
                                                         // The sticky bit keeps other users from renaming or
                                                         // removing entries they do not own, so a private
                                                         // folder may be made in here. The same layout with
                                                         // plain 0777 is refused in the other table.
                                                         MakeFolder(dir / "tmp", 01777);
                                                         return dir / "tmp/quillmere/students.bin";
                                                     },
                                                     "tmp/quillmere/students.bin"},
                                           PlaceCase{"DanglingLinkIntoAMissingFolder",
                                                     [](const fs::path& dir) {
                                                         MakeFolder(dir / "data", 0700);
                                                         // Both new and new/sub are missing. They must be
                                                         // made at the end of the link, and the mode of
                                                         // new/sub is the one checked.
                                                         fs::create_symlink(dir / "new/sub/roster.bin",
                                                                            dir / "data/students.bin");
                                                         return dir / "data/students.bin";
                                                     },
                                                     "new/sub/roster.bin"}),
                         ByName());

// Through where, build hands back the path the reason must name, which is often not the path it
// returns. An empty return value means that the layout could not be set up.
struct UnsafeCase {
    const char* name;
    // Builds the case under dir and returns the roster path the program would use; the
    // reason must name where.
    std::function<fs::path(const fs::path& dir, fs::path& where)> build;
    // This is a part of the reason, not the whole text.
    const char* why;
};

void PrintTo(const UnsafeCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnsafeRosterPlaceTest : public RosterFixture, public ::testing::WithParamInterface<UnsafeCase> {};

TEST_P(UnsafeRosterPlaceTest, IsToldWithWhereAndWhy)
{
    fs::path where;
    const fs::path given = GetParam().build(m_dir, where);
    // Changing an owner to nobody takes root, so an ordinary run skips those cases rather than
    // failing them.
    if (given.empty())
        GTEST_SKIP() << "needs root, to act as the user nobody";
    const RosterPlace place = LocateRoster(given);
    // The quotes are part of the search, so the whole path must match: a reason that names
    // share/quillmere does not pass for share.
    EXPECT_NE(place.unsafe.find("\"" + where.string() + "\""), std::string::npos) << place.unsafe;
    EXPECT_NE(place.unsafe.find(GetParam().why), std::string::npos) << place.unsafe;
}

namespace {

// Plants the attack: students.bin is a link to a file of the victim's.
fs::path PlantLinkToVictim(const fs::path& folder, const fs::path& dir)
{
    RosterFolder::WriteFileAt(dir / "thesis.txt", "my thesis");
    // The link's target lies outside the folder, yet the reason must name the folder that holds
    // the link.
    fs::create_symlink(dir / "thesis.txt", folder / "students.bin");
    return folder / "students.bin";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Places, UnsafeRosterPlaceTest,
    ::testing::Values(UnsafeCase{"DataFolderOpenToAll",
                                 [](const fs::path& dir, fs::path& where) {
                                     where = dir / "data";
                                     // Without the sticky bit, any user could replace
                                     // students.bin, whoever owns it.
                                     MakeFolder(where, 0777);
                                     return PlantLinkToVictim(where, dir);
                                 },
                                 "can be changed by other users (its mode is 0777)"},
                      UnsafeCase{"DataFolderOpenToAGroupOfOthers",
                                 [](const fs::path& dir, fs::path& where) {
                                     where = dir / "data";
                                     // Others have no rights under 0770, and the chown keeps the
                                     // current user as owner, so the group is all that is left to
                                     // object to.
                                     MakeFolder(where, 0770);
                                     // The group nogroup is not the user's own private group.
                                     return ::chown(where.c_str(), ::geteuid(), 65534) == 0 ? where / "students.bin" : fs::path();
                                 },
                                 "can be changed by other users (its mode is 0770)"},
                      UnsafeCase{"LinkIntoAFolderOpenToAll",
                                 [](const fs::path& dir, fs::path& where) {
                                     where = dir / "shared";
                                     MakeFolder(dir / "data", 0700);
                                     // The sticky bit does not help when the roster lies directly
                                     // in the shared folder: roster.bin does not exist yet, and
                                     // another user could create it first. In
                                     // UnderAStickyFolderOpenToAll, a private folder stands
                                     // between the two.
                                     MakeFolder(where, 01777);
                                     fs::create_symlink(where / "roster.bin", dir / "data/students.bin");
                                     return dir / "data/students.bin";
                                 },
                                 "can be changed by other users (its mode is 1777)"},
                      UnsafeCase{"LinkThroughAFolderOpenToAll",
                                 [](const fs::path& dir, fs::path& where) {
                                     where = dir / "shared";
                                     MakeFolder(dir / "data", 0700);
                                     MakeFolder(where, 01777);
                                     // The path starts in a private folder and ends outside the
                                     // shared one; just the middle link lies in shared. The folder
                                     // of every link on the way therefore counts, not merely the
                                     // first and the last.
                                     fs::create_symlink(where / "link", dir / "data/students.bin");
                                     RosterFolder::WriteFileAt(dir / "thesis.txt", "my thesis");
                                     fs::create_symlink(dir / "thesis.txt", where / "link");
                                     return dir / "data/students.bin";
                                 },
                                 "can be changed by other users"},
                      UnsafeCase{"FolderAboveOpenToAll",
                                 [](const fs::path& dir, fs::path& where) {
                                     where = dir / "share";
                                     // MakeFolder gives 0700 to quillmere alone, so share needs
                                     // its own chmod afterwards. A private data folder is not
                                     // enough, because whoever can write to share can rename
                                     // quillmere and put another folder in its place.
                                     MakeFolder(where / "quillmere", 0700);
                                     ::chmod(where.c_str(), 0777);
                                     return where / "quillmere/students.bin";
                                 },
                                 "can be changed by other users (its mode is 0777)"},
                      UnsafeCase{"FolderAboveOfAnotherUser",
                                 [](const fs::path& dir, fs::path& where) {
                                     where = dir / "share";
                                     // The modes give no cause for complaint here; the owner of
                                     // the upper folder does, since an owner can change the mode
                                     // at will.
                                     MakeFolder(where / "quillmere", 0700);
                                     return ::chown(where.c_str(), kNobody, kNobody) == 0 ? where / "quillmere/students.bin"
                                                                                          : fs::path();
                                 },
                                 "belongs to another user"},
                      UnsafeCase{"MissingFolderInAFolderOpenToAll",
                                 [](const fs::path& dir, fs::path& where) {
                                     where = dir / "share";
                                     // The folder quillmere does not exist, so the reason must
                                     // name share, the nearest folder that does.
                                     MakeFolder(where, 0777);
                                     return where / "quillmere/students.bin";
                                 },
                                 "can be changed by other users (its mode is 0777)"},
                      UnsafeCase{"DataFolderOfAnotherUser",
                                 [](const fs::path& dir, fs::path& where) {
                                     where = dir / "drop/quillmere";
                                     ::chmod(dir.c_str(), 0711);  // The user nobody can then reach drop/.
                                     // It is open to all so that nobody can create quillmere in
                                     // it. Although drop would be refused too, the reason must
                                     // name quillmere.
                                     MakeFolder(dir / "drop", 0777);
                                     RosterFolder::WriteFileAt(dir / "thesis.txt", "my thesis");
                                     // Nobody has to make these itself in order to own them, and
                                     // the folder must come before the link inside it.
                                     const bool planted = AsNobody([&] {
                                         return ::mkdir(where.c_str(), 0755) == 0 &&
                                                ::symlink((dir / "thesis.txt").c_str(), (where / "students.bin").c_str()) == 0;
                                     });
                                     return planted ? where / "students.bin" : fs::path();
                                 },
                                 "belongs to another user"},
                      UnsafeCase{"RosterOfAnotherUser",
                                 [](const fs::path& dir, fs::path& where) {
                                     where = dir / "students.bin";
                                     // The folder belongs to the current user, so the file's owner
                                     // is the one thing wrong.
                                     RosterFolder::WriteFileAt(where, "");
                                     return ::chown(where.c_str(), kNobody, kNobody) == 0 ? where : fs::path();
                                 },
                                 "belongs to another user"},
                      UnsafeCase{"LockOfAnotherUser",
                                 [](const fs::path& dir, fs::path& where) {
                                     where = dir / "students.bin.lock";
                                     // The roster itself is missing here. The path returned is the
                                     // roster's, while where names the lock beside it, so the
                                     // lock's owner must be checked even when there is no roster
                                     // yet.
                                     RosterFolder::WriteFileAt(where, "");
                                     return ::chown(where.c_str(), kNobody, kNobody) == 0 ? dir / "students.bin" : fs::path();
                                 },
                                 "belongs to another user"}),
    ByName());

using RosterPlaceEdgeTest = RosterFixture;

// Checks come before creation, both when a link in the open folder leads to a missing folder and
// when the missing folder would lie inside the open one. With data at 0700,
// DanglingLinkIntoAMissingFolder expects the folders to be made.
TEST_F(RosterPlaceEdgeTest, NothingIsMadeBeyondAnUnsafeFolder)
{
    MakeFolder(m_dir / "data", 0777);
    fs::create_symlink(m_dir / "new/roster.bin", m_dir / "data/students.bin");
    EXPECT_NE(LocateRoster(m_dir / "data/students.bin").unsafe, "");
    EXPECT_FALSE(fs::exists(m_dir / "new"));
    EXPECT_NE(LocateRoster(m_dir / "data/quillmere/students.bin").unsafe, "");
    EXPECT_FALSE(fs::exists(m_dir / "data/quillmere"));
}

// A lock beside a device would be made in a folder that is not the program's (as root,
// /dev/zero.lock); the running copy's socket lies beside the lock.
TEST_F(RosterFixture, NoLockBesideWhatIsNotARegularFile)
{
    ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(m_dir / "folder");
    fs::create_symlink("/dev/zero", m_dir / "zero");
    // One name is a link to a device, so the kind of file must be judged at the link's end.
    for (const char* name : {"fifo", "folder", "zero"}) {
        SCOPED_TRACE(name);
        const RosterPlace place = LocateRoster(m_dir / name);
        // An empty lockFile does not imply a reason in unsafe: these places are accepted without a
        // lock, and it is the store that reports a load failure for what is not a regular file.
        EXPECT_EQ(place.unsafe, "");
        EXPECT_EQ(place.lockFile, "");
    }
    // The link is still followed, so file names the device and not the link.
    EXPECT_EQ(LocateRoster(m_dir / "zero").file, "/dev/zero");
}

// An empty path must not turn into the working directory. All three fields stay empty, so an empty
// unsafe alone does not show that a roster was located.
TEST_F(RosterPlaceEdgeTest, NoPathIsNoPlace)
{
    const RosterPlace place = LocateRoster("");
    EXPECT_EQ(place.file, "");
    EXPECT_EQ(place.lockFile, "");
    EXPECT_EQ(place.unsafe, "");
}
