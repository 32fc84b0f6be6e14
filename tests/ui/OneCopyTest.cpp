// These test one copy of the program per roster: the lock is taken before the roster is read
// and is the same for every path that leads to the file, a refused copy brings the running one
// to the front, and a roster in a place other users can change is left alone.
#include "AsNobody.h"
#include "Dialogs.h"
#include "FileState.h"
#include "InstanceLock.h"
#include "MessageBoxRecorder.h"
#include "ProgramResources.h"
#include "QuillmereApp.h"
#include "ResourceIds.h"
#include "RosterPlace.h"
#include "Students.h"

#include "StudentStore.h"

#include <QAbstractButton>
#include <QProcess>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

extern CQuillmereApp theApp;

namespace {

// DataHome gives one test an $XDG_DATA_HOME of its own, with the program's data folder in it.
class DataHome {
public:
    explicit DataHome(bool makeFolder = true)
    {
        qputenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit());
        if (makeFolder)
            ::mkdir(Folder().c_str(), 0700);
    }
    ~DataHome() { qputenv("XDG_DATA_HOME", m_previous); }

    std::string Root() const { return m_dir.path().toStdString(); }
    std::string Folder() const { return Root() + "/quillmere"; }
    std::string Roster() const { return Folder() + "/students.bin"; }

private:
    QByteArray m_previous = qgetenv("XDG_DATA_HOME");
    QTemporaryDir m_dir;
};

const std::vector<StudentRecord> kThree = {Student("Ann", 20, "Pune", "India", 3.5), Student("Bob", 21, "Oslo", "Norway", 2.25),
                                           Student("Cy", 22, "Lima", "Peru", 4.0)};

// This records the names of the files opened in one folder, in the order they were opened.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN);
    }
    ~OpenWatch() { ::close(m_fd); }

    std::vector<std::string> Opened()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0)
                    m_names.emplace_back(event->name);
                p += sizeof *event + event->len;
            }
        }
        return m_names;
    }

private:
    int m_fd;
    std::vector<std::string> m_names;
};

bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// ProgramCopy starts the real program on the data folder under dataHome; it is killed at the end,
// since a refused copy waits for its message box to be answered.
class ProgramCopy {
public:
    // With bindFrom, the program sees that folder mounted over dataHome's data folder.
    explicit ProgramCopy(const std::string& dataHome, const std::string& bindFrom = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(dataHome));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        if (bindFrom.empty()) {
            m_process.start(QStringLiteral(QUILLMERE_PROGRAM), {});
        } else {
            m_process.start(QStringLiteral("unshare"),
                            {"-m", "sh", "-c", "mount --bind \"$0\" \"$1\" && exec \"$2\"", QString::fromStdString(bindFrom),
                             QString::fromStdString(dataHome + "/quillmere"), QStringLiteral(QUILLMERE_PROGRAM)});
        }
    }
    ~ProgramCopy()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

QAbstractButton* Button(QWidget* window, int id)
{
    auto* dlg = dynamic_cast<CDialog*>(qm::WindowObjectOf(window));
    return dlg ? qobject_cast<QAbstractButton*>(dlg->ControlWidget(id)) : nullptr;
}

// A Door stands in for the running copy's door: a local socket at path that takes calls.
class Door {
public:
    explicit Door(const std::string& path) : m_path(path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path.data(), path.size());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 &&
            (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 4) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Door()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_path.c_str());
        }
    }
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    bool Listening() const { return m_fd >= 0; }
    // Tells whether someone called within ms milliseconds.
    bool WaitForCall(int ms) const
    {
        pollfd wait{m_fd, POLLIN, 0};
        if (::poll(&wait, 1, ms) != 1)
            return false;
        const int call = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (call < 0)
            return false;
        ::close(call);
        return true;
    }

private:
    std::string m_path;
    int m_fd = -1;
};

enum class OtherPath { SymlinkedFile, SymlinkedFolder, BindMount, HardLink };

bool CanBindMount()
{
    return QProcess::execute(QStringLiteral("unshare"), {"-m", "mount", "--bind", "/", "/mnt"}) == 0;
}

// Makes a second data home whose roster path leads to the same file as first's.
void LeadToTheSameFile(OtherPath way, const DataHome& first, const std::string& otherRoot)
{
    const std::string folder = otherRoot + "/quillmere";
    if (way == OtherPath::SymlinkedFolder) {
        QCOMPARE(::symlink(first.Folder().c_str(), folder.c_str()), 0);
        return;
    }
    QCOMPARE(::mkdir(folder.c_str(), 0700), 0);
    if (way == OtherPath::BindMount)
        return;  // The second copy mounts it itself, in a mount namespace of its own.
    if (way == OtherPath::SymlinkedFile)
        QCOMPARE(::symlink(first.Roster().c_str(), (folder + "/students.bin").c_str()), 0);
    else
        QCOMPARE(::link(first.Roster().c_str(), (folder + "/students.bin").c_str()), 0);
}

}  // namespace

Q_DECLARE_METATYPE(OtherPath)

class OneCopyTest : public QObject {
    Q_OBJECT

private slots:
    void refusedCopyReadsNothingAndCallsTheRunningOne()
    {
        DataHome home;
        RosterFolder::WriteFileAt(home.Roster(), Bytes(kThree));
        const RosterPlace place = LocateRoster(home.Roster());
        const InstanceLock running(place.lockFile, place.file);
        QVERIFY(!running.HeldElsewhere());
        const Door door(place.file + ".socket");
        QVERIFY(door.Listening());
        OpenWatch watch(home.Folder());

        const ProgramCopy second(home.Root());
        QVERIFY2(door.WaitForCall(10000), "the second copy never called the running one");
        const std::vector<std::string> opened = watch.Opened();
        QVERIFY(Has(opened, "students.bin.lock"));
        QVERIFY(!Has(opened, "students.bin"));
    }

    // The refusal comes before any window of ours exists: it must not be a box without an icon.
    void refusalCarriesTheProgramIcon()
    {
        DataHome home;
        RosterFolder::WriteFileAt(home.Roster(), Bytes(kThree));
        const RosterPlace place = LocateRoster(home.Roster());
        const InstanceLock running(place.lockFile, place.file);
        QVERIFY(!running.HeldElsewhere());
        MessageBoxRecorder boxes;
        QCOMPARE(theApp.InitInstance(), FALSE);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(boxes.boxes[0].text), QStringLiteral("Quillmere is already running."));
        quillmere::EnsureResources();
        const HICON program = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
        QVERIFY(program);
        QCOMPARE(QApplication::windowIcon().cacheKey(), program->icon.cacheKey());
    }

    void firstCopyLocksBeforeItReads()
    {
        DataHome home;
        RosterFolder::WriteFileAt(home.Roster(), Bytes(kThree));
        OpenWatch watch(home.Folder());
        MessageBoxRecorder boxes;
        std::size_t shown = 0;
        const WhenModalOpens closer([&](QWidget*) { shown = g_store.m_records.size(); });
        QCOMPARE(theApp.InitInstance(), FALSE);
        QCOMPARE(shown, kThree.size());
        QCOMPARE(boxes.boxes.size(), std::size_t(0));
        const std::vector<std::string> opened = watch.Opened();
        const auto lock = std::find(opened.begin(), opened.end(), "students.bin.lock");
        const auto roster = std::find(opened.begin(), opened.end(), "students.bin");
        QVERIFY(lock != opened.end() && roster != opened.end());
        QVERIFY2(lock < roster, "the roster was opened before the lock");
    }

    void secondCopyThroughAnotherPathBringsTheFirstToTheFront_data()
    {
        QTest::addColumn<OtherPath>("way");
        QTest::newRow("symlinked file") << OtherPath::SymlinkedFile;
        QTest::newRow("symlinked folder") << OtherPath::SymlinkedFolder;
        QTest::newRow("bind mount") << OtherPath::BindMount;
    }
    void secondCopyThroughAnotherPathBringsTheFirstToTheFront()
    {
        QFETCH(OtherPath, way);
        if (way == OtherPath::BindMount && !CanBindMount())
            QSKIP("needs unshare -m and mount --bind (root with CAP_SYS_ADMIN)");
        DataHome first;
        RosterFolder::WriteFileAt(first.Roster(), Bytes(kThree));
        const QTemporaryDir other;
        LeadToTheSameFile(way, first, other.path().toStdString());
        MessageBoxRecorder boxes;
        bool cameToFront = false;
        const WhenModalOpens closer([&](QWidget* w) {
            w->showMinimized();
            QVERIFY(QTest::qWaitFor([&] { return w->isMinimized(); }, 2000));
            const ProgramCopy second(other.path().toStdString(), way == OtherPath::BindMount ? first.Folder() : std::string());
            cameToFront = QTest::qWaitFor([&] { return !w->isMinimized() && w->isActiveWindow(); }, 10000);
        });
        QCOMPARE(theApp.InitInstance(), FALSE);
        QVERIFY2(cameToFront, "the running window was not brought to the front");
        QCOMPARE(boxes.boxes.size(), std::size_t(0));
    }

    // Another name of the file is not beside our lock file; the file itself is locked.
    void hardLinkedRosterRefusesTheSecondCopy()
    {
        DataHome first;
        RosterFolder::WriteFileAt(first.Roster(), Bytes(kThree));
        const QTemporaryDir other;
        LeadToTheSameFile(OtherPath::HardLink, first, other.path().toStdString());
        MessageBoxRecorder boxes;
        bool secondOpenedAWindow = false;
        const WhenModalOpens closer([&](QWidget* firstWindow) {
            // A second window that should not be there is closed, so that the test ends.
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [&] {
                QWidget* w = QApplication::activeModalWidget();
                if (auto* dlg = w != firstWindow ? dynamic_cast<CDialog*>(qm::WindowObjectOf(w)) : nullptr) {
                    secondOpenedAWindow = true;
                    dlg->EndDialog(IDCANCEL);
                }
            });
            guard.start(2000);
            const QByteArray firstHome = qgetenv("XDG_DATA_HOME");
            qputenv("XDG_DATA_HOME", other.path().toLocal8Bit());
            theApp.InitInstance();
            qputenv("XDG_DATA_HOME", firstHome);
        });
        QCOMPARE(theApp.InitInstance(), FALSE);
        QVERIFY(!secondOpenedAWindow);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].text, std::string("Quillmere is already running."));
    }

    // Root opens any file for writing: an immutable lock file is one even root may only read.
    void lockFileThatCannotBeWrittenStillLocks()
    {
        DataHome home;
        const std::string lockFile = LocateRoster(home.Roster()).lockFile;
        std::ofstream(lockFile).flush();
        if (!SetImmutable(lockFile, true))
            QSKIP("needs chattr +i (root, and a file system that has it)");
        const int writable = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
        {
            const InstanceLock first(lockFile);
            const InstanceLock second(lockFile);
            QVERIFY(first.Problem().empty());
            QVERIFY(!first.HeldElsewhere());
            QVERIFY(second.HeldElsewhere());
        }
        QVERIFY(SetImmutable(lockFile, false));
        QCOMPARE(writable, -1);
    }

    void noLockAtAllIsToldOnceAndTheRosterStillOpens()
    {
        DataHome home;
        RosterFolder::WriteFileAt(home.Roster(), Bytes(kThree));
        QCOMPARE(::mkdir(LocateRoster(home.Roster()).lockFile.c_str(), 0700), 0);  // No file can be opened there.
        MessageBoxRecorder boxes;
        std::size_t shown = 0;
        const WhenModalOpens closer([&](QWidget*) { shown = g_store.m_records.size(); });
        QCOMPARE(theApp.InitInstance(), FALSE);
        QCOMPARE(shown, kThree.size());
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QVERIFY2(boxes.boxes[0].text.find("cannot make sure that no other copy") != std::string::npos,
                 boxes.boxes[0].text.c_str());
    }

    // As root, a roster that is a link to /dev/zero would have put /dev/zero.lock and
    // /dev/zero.socket in /dev; a FIFO of ours stands in for the device.
    void noLockOrSocketBesideWhatIsNotARegularFile()
    {
        DataHome home;
        const std::string fifo = home.Root() + "/fifo";
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        QCOMPARE(::symlink(fifo.c_str(), home.Roster().c_str()), 0);
        MessageBoxRecorder boxes;
        const WhenModalOpens closer([](QWidget*) {});
        QCOMPARE(theApp.InitInstance(), FALSE);
        QCOMPARE(QString::fromStdString(g_store.LoadFailure().reason), QStringLiteral("it is not a regular file"));
        QVERIFY(!std::filesystem::exists(fifo + ".lock"));
        QVERIFY(!std::filesystem::exists(fifo + ".socket"));
    }

    // In the attack, students.bin is planted as a link to a file of ours, in a folder someone
    // else can change.
    void rosterOthersCanReachIsLeftAlone_data()
    {
        QTest::addColumn<bool>("othersFolder");
        QTest::newRow("data folder open to all") << false;
        QTest::newRow("data folder of another user") << true;
    }
    void rosterOthersCanReachIsLeftAlone()
    {
        QFETCH(bool, othersFolder);
        DataHome home(false);
        const std::string victim = home.Root() + "/thesis.txt";
        std::ofstream(victim) << "my thesis";
        const std::string before = RosterFolder::ReadFileAt(victim);
        QCOMPARE(::chmod(home.Root().c_str(), 0777), 0);  // The XDG_DATA_HOME is world-writable.
        auto plant = [&] {
            return ::mkdir(home.Folder().c_str(), othersFolder ? 0755 : 0777) == 0 &&
                   ::chmod(home.Folder().c_str(), othersFolder ? 0755 : 0777) == 0 &&
                   ::symlink(victim.c_str(), home.Roster().c_str()) == 0;
        };
        if (othersFolder) {
            if (::geteuid() != 0)
                QSKIP("needs root, to act as the user nobody");
            QVERIFY(AsNobody(plant));
        } else {
            QVERIFY(plant());
        }

        MessageBoxRecorder boxes;
        const WhenModalOpens closer([&](QWidget* w) {
            QAbstractButton* simulate = Button(w, IDC_BUTTON_SIMULATE);
            QVERIFY(simulate);
            simulate->click();
        });
        QCOMPARE(theApp.InitInstance(), FALSE);

        QCOMPARE(RosterFolder::ReadFileAt(victim), before);
        QVERIFY(!QFile::exists(QString::fromStdString(home.Roster() + ".lock")));
        QVERIFY(!QFile::exists(QString::fromStdString(home.Roster() + ".socket")));
        QVERIFY(boxes.boxes.size() >= 2);  // The boxes show the warning at start, then the failed save.
        const std::string& warning = boxes.boxes[0].text;
        QVERIFY2(warning.find("\"" + home.Folder() + "\"") != std::string::npos, warning.c_str());
        QVERIFY2(warning.find(othersFolder ? "belongs to another user" : "can be changed by other users") != std::string::npos,
                 warning.c_str());
        QVERIFY2(boxes.boxes[1].text.find("could not be saved") != std::string::npos, boxes.boxes[1].text.c_str());
    }
};

QTEST_MAIN(OneCopyTest)
#include "OneCopyTest.moc"
