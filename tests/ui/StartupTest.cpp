// These test the start-up of the real program object: the roster window runs as the main
// window, and a second running copy is refused before it can overwrite the first one's saves.
#include "InstanceLock.h"
#include "MessageBoxRecorder.h"
#include "QuillmereApp.h"
#include "QuillmereDlg.h"
#include "RosterPlace.h"
#include "RosterWindowDriver.h"

#include <QGuiApplication>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The tests of InitInstance drive the one object the program itself starts from, so its state
// carries over from test to test. Qt Test runs the slots in the order they are declared, and the
// refused start comes before the run of the window, so that run cannot upset the check for a
// missing data file.
extern CQuillmereApp theApp;

namespace {

// The lock belongs to the store's own data file, so a test that holds it competes with
// InitInstance for the same lock.
std::string LockPath()
{
    return LocateRoster(g_store.DataFilePath()).lockFile;
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void theProgramObjectIsTheApplication()
    {
        QCOMPARE(AfxGetApp(), static_cast<CWinApp*>(&theApp));
        // The store's roster is in the program's data directory.
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        QVERIFY(!data.isEmpty());
        QCOMPARE(g_store.DataFilePath(), data.toStdString() + "/quillmere/students.bin");
    }

    void lockIsExclusiveWhileHeld()
    {
        QTemporaryDir dir;
        // The first start makes the data folder, private.
        const std::string path = LocateRoster(dir.filePath(QStringLiteral("new/folder/students.bin")).toStdString()).lockFile;
        {
            InstanceLock first(path);
            QVERIFY(!first.HeldElsewhere());
            struct stat st {};
            QCOMPARE(::stat(dir.filePath(QStringLiteral("new/folder")).toLocal8Bit().constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, mode_t(0700));
            // A lock shared by the whole process, as fcntl record locks are, would let this second
            // one through.
            InstanceLock second(path);
            QVERIFY(second.HeldElsewhere());
        }
        InstanceLock again(path);
        QVERIFY(!again.HeldElsewhere());
    }

    void lockOfAnotherProcessIsSeen()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("students.bin.lock")).toStdString();
        // The child writes to ready once it has tried the lock and then blocks on done, so it
        // keeps the lock until the parent has looked.
        int ready[2], done[2];
        QCOMPARE(::pipe(ready), 0);
        QCOMPARE(::pipe(done), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // The child leaves through _exit, which runs no destructors, so the lock is given up
            // by the process ending.
            InstanceLock held(path);
            char c = held.HeldElsewhere() ? 'n' : 'y';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(done[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        QCOMPARE(c, 'y');
        {
            InstanceLock mine(path);
            QVERIFY(mine.HeldElsewhere());
        }
        (void)!::write(done[1], "x", 1);
        // The child must have ended before the lock is tried again.
        int status = 0;
        ::waitpid(child, &status, 0);
        InstanceLock after(path);
        QVERIFY(!after.HeldElsewhere());
    }

    void secondCopyTellsTheUserAndEndsWithoutSaving()
    {
        MessageBoxRecorder boxes;
        const InstanceLock firstCopy(LockPath());
        QVERIFY(!firstCopy.HeldElsewhere());
        QCOMPARE(theApp.InitInstance(), FALSE);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].text, std::string("Quillmere is already running."));
        QCOMPARE(boxes.boxes[0].caption, std::string(AfxGetAppName()));
        // The mask keeps only the icon bits, so the buttons are not checked here.
        QCOMPARE(boxes.boxes[0].type & 0xF0, UINT(MB_ICONWARNING));
        QVERIFY(theApp.m_pMainWnd == nullptr);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        QVERIFY(!QFile::exists(QString::fromStdString(g_store.DataFilePath())));
    }

    void firstCopyRunsTheRosterWindowHoldingTheLock()
    {
        MessageBoxRecorder boxes;
        QString caption;
        bool lockedMeanwhile = false;
        bool rosterIsMainWindow = false;
        // InitInstance blocks while the window is open, so this closure gathers the values then,
        // and they are checked after it returns.
        const WhenModalOpens closer([&](QWidget* w) {
            caption = w->windowTitle();
            lockedMeanwhile = InstanceLock(LockPath()).HeldElsewhere();
            rosterIsMainWindow = dynamic_cast<CQuillmereDlg*>(AfxGetMainWnd()) != nullptr && AfxGetMainWnd()->GetSafeHwnd() == w;
        });
        // A normal run returns FALSE just as a refused one does, so the caption and the empty list
        // of boxes tell the two apart.
        QCOMPARE(theApp.InitInstance(), FALSE);
        QCOMPARE(caption, QStringLiteral("Quillmere - www.quillmere.example"));
        QVERIFY(lockedMeanwhile);
        QVERIFY(rosterIsMainWindow);
        QVERIFY(theApp.m_pMainWnd == nullptr);  // The window object is gone.
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(QUILLMERE_APP_ID));
        QCOMPARE(boxes.boxes.size(), size_t(0));
        // The window has closed, so the lock is free again.
        QVERIFY(!InstanceLock(LockPath()).HeldElsewhere());
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
