/*
 * Decides whether a group belongs to one user alone, using the system's user and group databases.
 * IsOwnPrivateGroup gathers the effective user, the group and the users who have it as primary
 * group, and IsPrivateGroupOf judges them without any lookup. A failed lookup counts as not
 * private.
 */
#include "PrivateGroup.h"

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace PrivateGroup {
namespace {

constexpr std::size_t kEntryBuffer = 1 << 16;

bool UserOf(uid_t uid, User& user)
{
    std::vector<char> buffer(kEntryBuffer);
    passwd entry{};
    passwd* found = nullptr;
    // An unknown uid is no error to getpwuid_r: it returns 0 and leaves found null.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    user = {found->pw_name, found->pw_uid, found->pw_gid};
    return true;
}

bool GroupOf(gid_t gid, Group& group)
{
    std::vector<char> buffer(kEntryBuffer);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    // The strings are copied, because found points into buffer, which goes when this returns.
    group = {found->gr_name, found->gr_gid, {}};
    for (char** member = found->gr_mem; member && *member; ++member)
        group.members.emplace_back(*member);
    return true;
}

// Returns every user the database lists whose primary group is gid.
std::vector<User> UsersOfGroup(gid_t gid)
{
    std::vector<User> users;
    ::setpwent();
    while (const passwd* entry = ::getpwent())
        if (entry->pw_gid == gid)
            users.push_back({entry->pw_name, entry->pw_uid, entry->pw_gid});
    ::endpwent();
    return users;
}

}  // namespace

bool IsPrivateGroupOf(const Group& group, const User& user, const std::vector<User>& everyone)
{
    if (group.name != user.name || group.gid != user.group)
        return false;
    const bool othersAreMembers =
        std::any_of(group.members.begin(), group.members.end(), [&](const std::string& m) { return m != user.name; });
    // The user's own entry is in everyone too, so the uid sets it apart from another user with the
    // same primary group.
    const bool othersHaveIt =
        std::any_of(everyone.begin(), everyone.end(), [&](const User& u) { return u.group == group.gid && u.uid != user.uid; });
    return !othersAreMembers && !othersHaveIt;
}

bool IsOwnPrivateGroup(gid_t gid)
{
    User user;
    Group group;
    // The cheap tests come first, so the walk over all users runs last.
    return UserOf(::geteuid(), user) && user.group == gid && GroupOf(gid, group) &&
           IsPrivateGroupOf(group, user, UsersOfGroup(gid));
}

}  // namespace PrivateGroup
