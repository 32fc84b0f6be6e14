// Folders writable by the user's own private group (umask 002 desktops) are the user's alone.
#include "PrivateGroup.h"
#include "FileState.h"
#include "RosterFixture.h"
#include "TrashCheck.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using PrivateGroup::Group;
using PrivateGroup::User;

namespace {

// The last number is the user's primary group, which a private group has to match.
const User kAnn{"ann", 1000, 1000};
const User kBen{"ben", 1001, 1001};

struct GroupCase {
    const char* name;
    Group group;
    // The accounts to search for others with this primary group, since a group's own member list
    // need not name them.
    std::vector<User> everyone;
    bool isPrivate;
};
void PrintTo(const GroupCase& c, std::ostream* out)
{
    *out << c.name;
}

// The rule gets its users and groups as plain data, so these cases need neither root nor real
// accounts.
class PrivateGroupRuleTest : public ::testing::TestWithParam<GroupCase> {};

}  // namespace

TEST_P(PrivateGroupRuleTest, HoldsOnlyForAGroupOfTheUsersAlone)
{
    EXPECT_EQ(PrivateGroup::IsPrivateGroupOf(GetParam().group, kAnn, GetParam().everyone), GetParam().isPrivate);
}

// A group passes when it has Ann's name and her primary group's number, lists nobody but her and
// is no other user's primary group. Each refused case breaks one of these and keeps the rest:
// carl, for example, has primary group 1000 though the group lists no members.
INSTANTIATE_TEST_SUITE_P(
    Groups, PrivateGroupRuleTest,
    ::testing::Values(GroupCase{"her_own", {"ann", 1000, {}}, {kAnn, kBen}, true},
                      GroupCase{"her_own_listing_her", {"ann", 1000, {"ann"}}, {kAnn, kBen}, true},
                      GroupCase{"another_name", {"staff", 1000, {}}, {kAnn, kBen}, false},
                      GroupCase{"her_name_not_her_primary_group", {"ann", 1002, {}}, {kAnn, kBen}, false},
                      GroupCase{"another_member", {"ann", 1000, {"ben"}}, {kAnn, kBen}, false},
                      GroupCase{"another_users_primary_group", {"ann", 1000, {}}, {kAnn, kBen, {"carl", 1002, 1000}}, false}),
    ByName());

namespace {

// Tells whether root's group is root's alone on this machine, read from the files themselves.
bool RootGroupIsRootsAlone()
{
    std::ifstream passwd("/etc/passwd"), group("/etc/group");
    std::string line;
    while (std::getline(passwd, line)) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, ':');)
            fields.push_back(field);
        // In passwd the fields are name, password, user id, then primary group id. The size check
        // comes first, as a blank or short line has no fourth field.
        if (fields.size() > 3 && fields[3] == "0" && fields[0] != "root")
            return false;
    }
    // "root:x:0:" lists nobody and "root:x:0:root" lists root alone, so both pass;
    // "root:x:0:root,ann" has neither ending and fails.
    while (std::getline(group, line))
        if (line.starts_with("root:"))
            return line.back() == ':' || line.ends_with(":root");
    // Without a line for root nothing is proven, so the folder test is skipped.
    return false;
}

class PrivateGroupFolderTest : public RosterFixture {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0 || ::getegid() != 0 || !RootGroupIsRootsAlone())
            GTEST_SKIP() << "needs root, whose group is its own";
        // The test looks for files/students.bin in the Trash by name, so nothing may be left there
        // from before.
        EmptyTrash();
    }
    // googletest calls this after a skip in SetUp too.
    void TearDown() override { EmptyTrash(); }
};

}  // namespace

// With umask 002, the data folder, the folders above it and the Trash's are 0775, group root's.
TEST_F(PrivateGroupFolderTest, FoldersOpenToTheUsersOwnGroupHoldTheRosterAndTheTrash)
{
    const std::filesystem::path share = m_dir / "share";
    const std::filesystem::path folder = share / "quillmere";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(TrashDir() / "files");
    std::filesystem::create_directories(TrashDir() / "info");
    // Owner and mode are set outright, because the mode of a newly created folder depends on the
    // umask of the process.
    for (const std::filesystem::path& dir : {share, folder, TrashDir(), TrashDir() / "files", TrashDir() / "info"}) {
        ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(dir.c_str(), 0775), 0);
    }
    const std::string path = (folder / "students.bin").string();
    WriteFileAt(path, Bytes({Student("Ann", 20, "Pune", "India", 3.5)}));
    CStudentStore store(path);
    ASSERT_FALSE(store.LoadFailure().Failed()) << store.LoadFailure().reason;
    ASSERT_EQ(store.m_records.size(), 1u);
    // The record passed in lies in the store's own array, so the append also has to cope with a
    // source that may move as the array grows.
    EXPECT_TRUE(store.AppendRecords(&store.m_records[0], 1)) << store.SaveFailure().reason;
    EXPECT_TRUE(store.EraseAllRecords());
    EXPECT_FALSE(std::filesystem::exists(path)) << "in the Trash";
    // The file in the Trash holds the loaded record and its appended copy, which shows that the
    // append was saved before the erase.
    EXPECT_EQ(ReadFileAt(TrashDir() / "files/students.bin").size(), 2 * sizeof(StudentRecord));

    // A group of others is refused as before, and so is a folder open to all.
    ASSERT_EQ(::chown(share.c_str(), 0, 65534), 0);
    // The folder above the roster's own has changed group here, so the check has to look further
    // up the path than the folder holding the file.
    EXPECT_NE(LocateRoster(path).unsafe.find("can be changed by other users (its mode is 0775)"), std::string::npos);
    // The share is put right first, so that the mode 0777 of the inner folder is the one cause
    // left for the next refusal.
    ASSERT_EQ(::chown(share.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_NE(LocateRoster(path).unsafe.find("can be changed by other users (its mode is 0777)"), std::string::npos);
}
