// A later copy calls the running one through a local socket for this user alone, which brings
// the main window back and is gone when the listener is.
#include "TestSupport.h"

#include "platform/RunningCopy.h"

#include <sys/stat.h>

#include <fstream>

using namespace testsupport;

namespace {

struct App : CWinApp {
    BOOL InitInstance() override { return FALSE; }
};

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace

class TestRunningCopy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterResources(); }

    void aCallBringsTheMinimizedWindowBack()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath("students.bin.socket").toStdString();
        std::ofstream(path) << "left by a copy that crashed";
        App app;
        CDialog window(kTemplateId);
        QVERIFY(window.Create());
        app.m_pMainWnd = &window;
        QWidget* shown = window.GetSafeHwnd()->window();
        shown->showMinimized();
        {
            const qm::RunningCopyListener listener(path);
            QVERIFY(listener.Listening());
            QVERIFY(S_ISSOCK(ModeOf(path)));
            QCOMPARE(ModeOf(path) & 0777, mode_t(0600));
            QVERIFY(qm::AskRunningCopyToShowItself(path));
            QTRY_VERIFY(!(shown->windowState() & Qt::WindowMinimized));
        }
        QCOMPARE(ModeOf(path), mode_t(0));  // The socket goes with the listener.
        QVERIFY(!qm::AskRunningCopyToShowItself(path));
        app.m_pMainWnd = nullptr;
    }

    void aPathNoSocketCanHaveIsRefused()
    {
        const std::string path = "/tmp/" + std::string(120, 'x') + ".socket";
        const qm::RunningCopyListener listener(path);
        QVERIFY(!listener.Listening());
        QVERIFY(!qm::AskRunningCopyToShowItself(path));
    }
};

QTEST_MAIN(TestRunningCopy)
#include "tst_platform_running_copy.moc"
