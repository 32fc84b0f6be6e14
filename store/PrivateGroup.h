#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Desktops that give each user a group of their own (umask 002) leave the user's folders
// writable by that group. Such a folder is as closed as one of mode 0755, as long as the group
// is the user's alone.
namespace PrivateGroup {

struct User {
    std::string name;
    uid_t uid = 0;
    gid_t group = 0;  // The user's primary group goes here.
};

struct Group {
    std::string name;
    gid_t gid = 0;
    std::vector<std::string> members;
};

// Tells whether group is user's private group: it has the user's name, it is the user's primary
// group, and it is no one else's, neither by its member list nor as another user's primary
// group in everyone.
bool IsPrivateGroupOf(const Group& group, const User& user, const std::vector<User>& everyone);

// Does the same for the effective user and the group gid, as the system's user database lists them.
bool IsOwnPrivateGroup(gid_t gid);

}  // namespace PrivateGroup
