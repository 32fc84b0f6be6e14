/*
 * Defines the C library's sync, read and write calls anew, so that a test can make chosen ones
 * fail, slow writes down or see which folders were synced. Arm sets up a failure, each wrapper
 * asks Fails whether to return -1, and otherwise the real function runs. All settings are shared
 * by the whole process under one mutex and last until DisarmAll.
 */
#include "FailingCalls.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace failing_calls {
namespace {

// `skip` calls pass first, then `times` calls fail; a negative `times` fails without end. With
// skip 2 and times 1, only the third call fails.
struct Armed {
    int error = 0;
    int skip = 0;
    int times = 0;
};

std::mutex g_mutex;
// Indexed by the value of Call, so it needs a slot for each. read and pread share one, as do write
// and pwrite.
std::array<Armed, 5> g_armed;
std::vector<FolderId> g_syncedFolders;
std::size_t g_bytesPerWrite = 0;  // With 0, a write takes as many bytes as asked.
unsigned g_writePause = 0;

// Returns true when this call is to fail; errno is then set.
bool Fails(Call call)
{
    std::lock_guard lock(g_mutex);
    Armed& armed = g_armed[static_cast<std::size_t>(call)];
    if (armed.times == 0)
        return false;
    if (armed.skip > 0) {
        --armed.skip;
        return false;
    }
    if (armed.times > 0)
        --armed.times;
    errno = armed.error;
    return true;
}

// RTLD_NEXT looks behind this object for the next definition. Calling the function by its plain
// name would enter the wrapper again.
template <class Function> Function* Real(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void Arm(Call call, int error, int skip, int times)
{
    std::lock_guard lock(g_mutex);
    g_armed[static_cast<std::size_t>(call)] = {error, skip, times};
}

void DisarmAll()
{
    std::lock_guard lock(g_mutex);
    g_armed = {};
    g_syncedFolders.clear();
    g_bytesPerWrite = 0;
    g_writePause = 0;
}

void SlowWrites(std::size_t bytesPerCall, unsigned pauseMicroseconds)
{
    std::lock_guard lock(g_mutex);
    g_bytesPerWrite = bytesPerCall;
    g_writePause = pauseMicroseconds;
}

std::vector<FolderId> SyncedFolders()
{
    std::lock_guard lock(g_mutex);
    return g_syncedFolders;
}

FolderId IdOf(const std::string& folder)
{
    // Zeroed first, so a folder that cannot be examined gives the id {0, 0}.
    struct stat st {};
    stat(folder.c_str(), &st);
    return {st.st_dev, st.st_ino};
}

}  // namespace failing_calls

using namespace failing_calls;

extern "C" int fsync(int fd)
{
    static auto* const real = Real<int(int)>("fsync");
    struct stat st;
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (folder) {
        // The folder is noted even when its sync is then made to fail. The lock must end before
        // Fails, which takes the same mutex.
        std::lock_guard lock(g_mutex);
        g_syncedFolders.push_back({st.st_dev, st.st_ino});
    }
    if (Fails(folder ? Call::FsyncOfAFolder : Call::FsyncOfAFile))
        return -1;
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static auto* const real = Real<int(int)>("fdatasync");
    return Fails(Call::Fdatasync) ? -1 : real(fd);
}

extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    static auto* const real = Real<ssize_t(int, void*, size_t)>("read");
    return Fails(Call::Read) ? -1 : real(fd, buffer, size);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    static auto* const real = Real<ssize_t(int, void*, size_t, off_t)>("pread");
    return Fails(Call::Read) ? -1 : real(fd, buffer, size, offset);
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset)
{
    static auto* const real = Real<ssize_t(int, const void*, size_t, off_t)>("pwrite");
    return Fails(Call::Write) ? -1 : real(fd, buffer, size, offset);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size)
{
    static auto* const real = Real<ssize_t(int, const void*, size_t)>("write");
    if (Fails(Call::Write))
        return -1;
    std::size_t most = 0;
    unsigned pause = 0;
    {
        // The settings are copied so that the pause below does not hold the lock.
        std::lock_guard lock(g_mutex);
        most = g_bytesPerWrite;
        pause = g_writePause;
    }
    if (most == 0)
        return real(fd, buffer, size);
    usleep(pause);
    // Gives a short write: with a limit of 1000, a caller with 2500 bytes needs three calls.
    return real(fd, buffer, std::min(size, most));
}
