/*
 * Keeps process-wide tables of dialogs, strings and icons by numeric id, filled by the Register
 * functions and read by the Find functions. A repeated id replaces the earlier entry, except for
 * icon images, which add up in order of registration.
 */
#include "platform/ResourceRegistry.h"

#include <map>

namespace qm {
namespace {

struct Tables {
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, std::string> strings;
    std::map<UINT, std::string> icons;
    std::map<UINT, std::vector<std::string>> iconImages;
};

// Built at the first call, so registrations made during static initialisation find the tables
// ready.
Tables& T()
{
    static Tables t;
    return t;
}

}  // namespace

void RegisterDialogTemplate(const DialogTemplate& t)
{
    T().dialogs[t.id] = t;
}
void RegisterString(UINT id, std::string text)
{
    T().strings[id] = std::move(text);
}
void RegisterIcon(UINT id, std::string path)
{
    T().icons[id] = std::move(path);
}
void RegisterIconImage(UINT id, std::string path)
{
    T().iconImages[id].push_back(std::move(path));
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    auto it = T().dialogs.find(id);
    return it == T().dialogs.end() ? nullptr : &it->second;
}

// The pointer is into the table: registering the id again can invalidate it, while adding other
// ids does not.
const char* FindStringResource(UINT id)
{
    auto it = T().strings.find(id);
    return it == T().strings.end() ? nullptr : it->second.c_str();
}

const std::string* FindIconResource(UINT id)
{
    auto it = T().icons.find(id);
    return it == T().icons.end() ? nullptr : &it->second;
}

std::vector<std::string> FindIconImages(UINT id)
{
    auto it = T().iconImages.find(id);
    return it == T().iconImages.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace qm

HINSTANCE AfxGetResourceHandle()
{
    return reinterpret_cast<HINSTANCE>(std::uintptr_t{0x400000});
}
