#include "platform/RunningCopy.h"

#include "platform/App.h"
#include "platform/Wnd.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>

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

} // namespace

RunningCopyListener::RunningCopyListener(const std::string& socketPath) : m_server(new QLocalServer)
{
    const QString name = QString::fromStdString(socketPath);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    if (!m_server->listen(name))
        return;
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [server = m_server.get()] {
        while (QLocalSocket* caller = server->nextPendingConnection()) {
            caller->disconnectFromServer();
            caller->deleteLater();
            ShowMainWindow();
        }
    });
}

RunningCopyListener::~RunningCopyListener()
{
    if (m_server->isListening())
        m_server->close(); // removes the socket file
}

bool RunningCopyListener::Listening() const
{
    return m_server->isListening();
}

bool AskRunningCopyToShowItself(const std::string& socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath));
    const bool answered = socket.waitForConnected(1000);
    socket.disconnectFromServer();
    return answered;
}

} // namespace qm
