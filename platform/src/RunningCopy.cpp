#include "platform/RunningCopy.h"

#include "platform/App.h"
#include "platform/Wnd.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qm {
namespace {

void BringToFront(QWidget* window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void ShowMainWindow()
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->GetSafeHwnd())
        return;
    BringToFront(main->GetSafeHwnd()->window());
    // The dialog the user was answering stays the one that takes the keys.
    if (QWidget* modal = QApplication::activeModalWidget())
        BringToFront(modal);
}

// Makes the address of a local socket at path; it returns false when the path does not fit one.
bool AddressOf(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

}  // namespace

// A plain local socket and a notifier on it are all the program needs of a network library, and
// loading one costs every start its time and memory.
RunningCopyListener::RunningCopyListener(const std::string& socketPath) : m_path(socketPath)
{
    sockaddr_un address;
    if (!AddressOf(socketPath, address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    ::unlink(socketPath.c_str());  // A copy that crashed left it, and we hold the lock.
    // Linux makes the socket's file with the socket's own mode (less the umask): for this
    // user alone from the start, without touching the umask other threads create files under.
    if (::fchmod(fd, 0600) != 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [fd] {
        int caller;
        while ((caller = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
            ::close(caller);
            ShowMainWindow();
        }
    });
}

RunningCopyListener::~RunningCopyListener()
{
    if (!Listening())
        return;
    m_notifier.reset();
    ::close(m_fd);
    ::unlink(m_path.c_str());
}

bool RunningCopyListener::Listening() const
{
    return m_fd >= 0;
}

bool AskRunningCopyToShowItself(const std::string& socketPath)
{
    sockaddr_un address;
    if (!AddressOf(socketPath, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!answered && errno == EAGAIN) {
        // A copy too busy to take the call at once gets a second to do so.
        pollfd wait{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        answered = ::poll(&wait, 1, 1000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
    return answered;
}

}  // namespace qm
