// The roster window's commands on a real roster file in a temporary folder: what each one does
// to the file (byte for byte), the list and the filter, and what the user is told when the
// file cannot be written.
#include "QuillmereDlg.h"
#include "MessageBoxRecorder.h"

#include "StudentStore.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

StudentRecord Student(const char* name, int age, const char* city, const char* country, double gpa)
{
    StudentRecord r;
    std::memset(&r, 0, sizeof r);
    // reserved bytes as another program may have left them: no command may touch them
    r.nReserved = 0x0A0B0C0D;
    std::memset(r.szReserved1, 'r', sizeof r.szReserved1);
    std::memset(r.szReserved2, 's', sizeof r.szReserved2);
    std::strcpy(r.szName, name);
    std::strcpy(r.szCity, city);
    std::strcpy(r.szCountry, country);
    r.nAge = age;
    r.dGPA = gpa;
    return r;
}

std::vector<StudentRecord> FiveStudents()
{
    return {Student("Ann", 20, "Pune", "India", 3.5), Student("Bob", 21, "Paris", "France", 2.0),
            Student("Cid", 22, "Pune", "India", 4.0), Student("Dee", 23, "Oslo", "Norway", 3.0),
            Student("Eve", 24, "Pune", "India", 1.5)};
}

QByteArray Bytes(std::span<const StudentRecord> records)
{
    return QByteArray(reinterpret_cast<const char*>(records.data()),
                      static_cast<qsizetype>(records.size() * sizeof(StudentRecord)));
}

// A record as the Add dialog makes it: all zero but the five fields.
StudentRecord Added(const char* name, int age, const char* city, const char* country, double gpa)
{
    StudentRecord r{};
    std::strcpy(r.szName, name);
    std::strcpy(r.szCity, city);
    std::strcpy(r.szCountry, country);
    r.nAge = age;
    r.dGPA = gpa;
    return r;
}

// The file as it is now, and whether a save replaced it since (a save renames a new file
// over the old one, so the inode changes).
struct FileState {
    bool exists = false;
    QByteArray bytes;
    ino_t inode = 0;
    friend bool operator==(const FileState&, const FileState&) = default;
};

FileState StateOf(const QString& path)
{
    FileState s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.inode = st.st_ino;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        s.bytes = f.readAll();
    return s;
}

// The window with its members in reach.
class RosterWindow : public CQuillmereDlg {
public:
    CListCtrl& List() { return m_listStudents; }
    int32_t Mode() const { return m_nFilterMode; }
    const CString& Value() const { return m_strValue; }
    QComboBox* Box(int id) const { return qobject_cast<QComboBox*>(ControlWidget(id)); }
    // The text the box shows, once its changes are on screen.
    QString Shown(int boxId) const
    {
        QCoreApplication::processEvents();
        return Box(boxId)->currentText();
    }
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(ControlWidget(id)); }
    QTreeView* View() { return List().View(); }

    QStringList Column(int sub)
    {
        QStringList texts;
        for (int row = 0; row < List().GetItemCount(); ++row)
            texts << QString::fromUtf8(List().GetItemText(row, sub).GetString());
        return texts;
    }
    QStringList Numbers() { return Column(0); }
    QStringList Items(int boxId) const
    {
        auto* box = static_cast<CComboBox*>(GetDlgItem(boxId));
        QStringList items;
        for (int i = 0; i < box->GetCount(); ++i) {
            CString text;
            box->GetLBText(i, text);
            items << QString::fromUtf8(text.GetString());
        }
        return items;
    }

    // As the user picks an item: the box's selection changes, then the notification.
    bool Pick(int boxId, const QString& text)
    {
        QCoreApplication::processEvents();  // the boxes and the list show their changes then
        QComboBox* box = Box(boxId);
        const int i = static_cast<int>(Items(boxId).indexOf(text));
        if (i < 0) {
            qWarning() << "no item" << text << "in" << Items(boxId);
            return false;
        }
        box->setCurrentIndex(i);
        emit box->activated(i);
        return true;
    }

    QRect RowRect(const QString& number)
    {
        QCoreApplication::processEvents();
        const int row = static_cast<int>(Numbers().indexOf(number));
        if (row < 0)
            return {};
        return View()->visualRect(View()->model()->index(row, 0));
    }
    bool ClickRow(const QString& number)
    {
        const QRect r = RowRect(number);
        if (!r.isValid()) {
            qWarning() << "no row" << number << "in" << Numbers();
            return false;
        }
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
        return List().GetNextItem(-1, LVNI_SELECTED) >= 0;
    }
    bool DoubleClickRow(const QString& number)
    {
        const QRect r = RowRect(number);
        if (!r.isValid())
            return false;
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, r.center());
        return true;
    }
};

// Answers the Add/Edit dialog the next time one opens: fills the fields it is given, then OK or
// Cancel. A dialog still open afterwards (a value was refused) is closed, so no test hangs.
// Until one opens it keeps looking, for as long as it lives.
class EditDialogAnswer {
public:
    EditDialogAnswer(std::map<int, QString> fields, bool ok = true) : m_fields(std::move(fields)), m_ok(ok)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start();
    }
    int opened = 0;
    QString caption;
    QStringList shown;  // the five fields as the dialog showed them

private:
    void Answer()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->findChild<QLineEdit*>(QStringLiteral("qm_control_%1").arg(IDC_EDIT_NAME))) {
            m_timer.start();
            return;
        }
        ++opened;
        caption = w->windowTitle();
        for (int id : {IDC_EDIT_NAME, IDC_EDIT_AGE, IDC_EDIT_CITY, IDC_EDIT_COUNTRY, IDC_EDIT_GPA})
            if (auto* e = w->findChild<QLineEdit*>(QStringLiteral("qm_control_%1").arg(id)))
                shown << e->text();
        for (const auto& [id, text] : m_fields)
            if (auto* e = w->findChild<QLineEdit*>(QStringLiteral("qm_control_%1").arg(id)))
                e->setText(text);
        if (auto* b = w->findChild<QPushButton*>(QStringLiteral("qm_control_%1").arg(m_ok ? IDOK : IDCANCEL)))
            b->click();
        if (QApplication::activeModalWidget() == w)
            w->close();
    }
    std::map<int, QString> m_fields;
    bool m_ok;
    QTimer m_timer;
};



// Sets or clears the immutable flag of a folder: then not even root can create a file in it.
bool SetImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

}  // namespace

// Receives the desktop's "open" requests, so no browser ever starts.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class CommandsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;
    UrlRecorder m_urls;

    void UseRoster(const std::vector<StudentRecord>& records, bool writeFile = true)
    {
        m_path = m_dir.filePath(QStringLiteral("roster-%1/students.bin").arg(++m_rosters));
        QDir().mkpath(QFileInfo(m_path).path());
        if (writeFile) {
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(Bytes(records));
        }
        // a missing file leaves the store as it was: start from nothing
        g_store.m_records.clear();
        g_store.RebuildIndexes();
        const QByteArray native = QFile::encodeName(m_path);
        QVERIFY(static_cast<std::size_t>(native.size()) < sizeof g_store.m_szPath);
        std::memset(g_store.m_szPath, 0, sizeof g_store.m_szPath);
        std::memcpy(g_store.m_szPath, native.constData(), static_cast<std::size_t>(native.size()));
        g_store.Load();
        QCOMPARE(g_store.m_records.size(), records.size());
    }
    int m_rosters = 0;

    static bool Open(RosterWindow& w)
    {
        return w.Create() && QTest::qWaitForWindowExposed(w.GetSafeHwnd());
    }

    // Runs the window modally and lets the script act on it once it is open and active.
    static INT_PTR RunModal(RosterWindow& w, const std::function<void()>& script)
    {
        QTimer::singleShot(0, [&] {
            QWidget* win = QApplication::activeModalWidget();
            if (win && win == w.GetSafeHwnd() && QTest::qWaitForWindowActive(win))
                script();
            if (w.IsRunningModal() && w.GetModalResult() == -1)
                w.EndDialog(-5);
        });
        return w.DoModal();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    void init() { m_urls.urls.clear(); }
    void cleanup() { QVERIFY(!QApplication::overrideCursor()); }

    void addAppendsTheNewStudentAndSavesIt()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        QVERIFY(Open(w));
        EditDialogAnswer answer({{IDC_EDIT_NAME, "Fay"}, {IDC_EDIT_AGE, "25"}, {IDC_EDIT_CITY, "Rome"},
                                 {IDC_EDIT_COUNTRY, "Italy"}, {IDC_EDIT_GPA, "3.75"}});
        QTest::mouseClick(w.Button(IDC_BUTTON_ADD), Qt::LeftButton);
        QCOMPARE(answer.opened, 1);
        QCOMPARE(answer.caption, QString("Add Student Information"));
        QCOMPARE(answer.shown, QStringList({"", "0", "", "", "0"}));

        std::vector<StudentRecord> expected = FiveStudents();
        expected.push_back(Added("Fay", 25, "Rome", "Italy", 3.75));
        QCOMPARE(StateOf(m_path).bytes, Bytes(expected));
        QCOMPARE(w.Numbers(), QStringList({"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(w.Column(1).last(), QString("Fay"));
        QCOMPARE(w.Column(5).last(), QString("3.75"));
        QCOMPARE(g_store.LookupName("Fay"), PositionList({5}));  // the indexes were rebuilt
    }

    void addCancelledChangesNothing()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        QVERIFY(Open(w));
        const FileState before = StateOf(m_path);
        EditDialogAnswer answer({{IDC_EDIT_NAME, "Fay"}}, false);
        QTest::mouseClick(w.Button(IDC_BUTTON_ADD), Qt::LeftButton);
        QCOMPARE(answer.opened, 1);
        QVERIFY(StateOf(m_path) == before);
        QCOMPARE(w.Numbers().size(), 5);
        QCOMPARE(g_store.m_records.size(), size_t(5));
    }

    void addUnderANameFilterSavesButShowsOnlyTheFilter()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        QVERIFY(Open(w));
        QVERIFY(w.Pick(IDC_COMBO_KEY, "Name"));
        QVERIFY(w.Pick(IDC_COMBO_VALUE, "Bob"));
        QCOMPARE(w.Numbers(), QStringList({"2"}));
        const QStringList values = w.Items(IDC_COMBO_VALUE);

        EditDialogAnswer answer({{IDC_EDIT_NAME, "Zed"}, {IDC_EDIT_AGE, "30"}, {IDC_EDIT_GPA, "2"}});
        QTest::mouseClick(w.Button(IDC_BUTTON_ADD), Qt::LeftButton);
        QCOMPARE(answer.opened, 1);
        QCOMPARE(StateOf(m_path).bytes.size(), qsizetype(6 * sizeof(StudentRecord)));
        QCOMPARE(w.Numbers(), QStringList({"2"}));
        QCOMPARE(w.Mode(), FILTER_NAME);
        QCOMPARE(w.Shown(IDC_COMBO_KEY), QString("Name"));
        QCOMPARE(QString::fromUtf8(w.Value().GetString()), QString("Bob"));
        QCOMPARE(w.Items(IDC_COMBO_VALUE), values);  // the new name only after the key is picked again
    }

    void editUnderACityFilterChangesOnlyThatRecord()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        QVERIFY(Open(w));
        QVERIFY(w.Pick(IDC_COMBO_KEY, "City"));
        QVERIFY(w.Pick(IDC_COMBO_VALUE, "Pune"));
        QCOMPARE(w.Numbers(), QStringList({"1", "3", "5"}));

        QVERIFY(w.ClickRow("3"));
        {
            EditDialogAnswer answer({{IDC_EDIT_NAME, "Cy"}, {IDC_EDIT_GPA, "4.25"}});
            QTest::mouseClick(w.Button(IDC_BUTTON_EDIT), Qt::LeftButton);
            QCOMPARE(answer.opened, 1);
            QCOMPARE(answer.caption, QString("Edit Student Information"));
            QCOMPARE(answer.shown, QStringList({"Cid", "22", "Pune", "India", "4"}));
        }
        std::vector<StudentRecord> expected = FiveStudents();
        std::memcpy(expected[2].szName, "Cy", 3);  // the rest of the field as it was
        expected[2].dGPA = 4.25;
        QCOMPARE(StateOf(m_path).bytes, Bytes(expected));
        QCOMPARE(w.Numbers(), QStringList({"1", "3", "5"}));
        QCOMPARE(w.Column(1), QStringList({"Ann", "Cy", "Eve"}));
        QCOMPARE(w.List().GetNextItem(-1, LVNI_SELECTED), -1);

        // a double click edits too; a record that leaves the filter leaves the list
        {
            EditDialogAnswer answer({{IDC_EDIT_CITY, "Oslo"}});
            QVERIFY(w.DoubleClickRow("5"));
            QCOMPARE(answer.opened, 1);
            QCOMPARE(answer.shown.value(0), QString("Eve"));
        }
        std::strcpy(expected[4].szCity, "Oslo");
        QCOMPARE(StateOf(m_path).bytes, Bytes(expected));
        QCOMPARE(w.Numbers(), QStringList({"1", "3"}));
        QCOMPARE(w.Shown(IDC_COMBO_KEY), QString("City"));
        QCOMPARE(w.Items(IDC_COMBO_VALUE), QStringList({"Oslo", "Paris", "Pune"}));
    }

    void editCancelledLeavesRecordFileAndList()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        QVERIFY(Open(w));
        const FileState before = StateOf(m_path);
        QVERIFY(w.ClickRow("2"));
        EditDialogAnswer answer({{IDC_EDIT_NAME, "Changed"}, {IDC_EDIT_AGE, "99"}}, false);
        QTest::mouseClick(w.Button(IDC_BUTTON_EDIT), Qt::LeftButton);
        QCOMPARE(answer.opened, 1);
        QVERIFY(StateOf(m_path) == before);
        QCOMPARE(Bytes(g_store.m_records), Bytes(FiveStudents()));
        QCOMPARE(w.Column(1), QStringList({"Ann", "Bob", "Cid", "Dee", "Eve"}));
    }

    void withNoRowSelectedEditDeleteAndDoubleClickDoNothing()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        QVERIFY(Open(w));
        QCOMPARE(w.List().GetNextItem(-1, LVNI_SELECTED), -1);
        const FileState before = StateOf(m_path);
        EditDialogAnswer answer({{IDC_EDIT_NAME, "X"}});

        QTest::mouseClick(w.Button(IDC_BUTTON_EDIT), Qt::LeftButton);
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        QWidget* rows = w.View()->viewport();
        const QPoint below(10, rows->height() - 4);  // past the last row
        QVERIFY(!w.View()->indexAt(below).isValid());
        QTest::mouseClick(rows, Qt::LeftButton, {}, below);
        QTest::mouseDClick(rows, Qt::LeftButton, {}, below);
        QTest::qWait(20);

        QCOMPARE(answer.opened, 0);
        QVERIFY(StateOf(m_path) == before);
        QCOMPARE(w.Numbers(), QStringList({"1", "2", "3", "4", "5"}));
    }

    void headerDoubleClickDoesNothing()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        QVERIFY(Open(w));
        QVERIFY(w.ClickRow("2"));  // a selected row must not be edited by it either
        const FileState before = StateOf(m_path);
        EditDialogAnswer answer({{IDC_EDIT_NAME, "X"}});
        QHeaderView* header = w.View()->header();
        const QPoint onName(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, onName);
        QTest::qWait(20);
        QCOMPARE(answer.opened, 0);
        QVERIFY(StateOf(m_path) == before);
        QCOMPARE(w.Column(1), QStringList({"Ann", "Bob", "Cid", "Dee", "Eve"}));
    }

    void deleteRemovesTheSelectedRecordAndRenumbers()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        QVERIFY(Open(w));
        QVERIFY(w.ClickRow("3"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        std::vector<StudentRecord> expected = FiveStudents();
        expected.erase(expected.begin() + 2);
        QCOMPARE(StateOf(m_path).bytes, Bytes(expected));
        QCOMPARE(w.Numbers(), QStringList({"1", "2", "3", "4"}));
        QCOMPARE(w.Column(1), QStringList({"Ann", "Bob", "Dee", "Eve"}));
    }

    void deletingTheLastOfACityEmptiesTheFilteredList()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        QVERIFY(Open(w));
        QVERIFY(w.Pick(IDC_COMBO_KEY, "City"));
        QVERIFY(w.Pick(IDC_COMBO_VALUE, "Oslo"));
        QVERIFY(w.ClickRow("4"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        std::vector<StudentRecord> expected = FiveStudents();
        expected.erase(expected.begin() + 3);
        QCOMPARE(StateOf(m_path).bytes, Bytes(expected));
        QCOMPARE(w.Numbers(), QStringList());
        QCOMPARE(w.Mode(), FILTER_CITY);
        QCOMPARE(w.Items(IDC_COMBO_VALUE), QStringList({"Oslo", "Paris", "Pune"}));
    }

    void deletingTheOnlyRecordLeavesAnEmptyFile()
    {
        UseRoster({Student("Solo", 30, "Rome", "Italy", 2.5)});
        RosterWindow w;
        QVERIFY(Open(w));
        QVERIFY(w.ClickRow("1"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        const FileState after = StateOf(m_path);
        QVERIFY(after.exists);
        QCOMPARE(after.bytes.size(), qsizetype(0));
        QCOMPARE(w.List().GetItemCount(), 0);
    }

    void deleteAllEmptiesTheFileAndResetsTheFilter()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        QVERIFY(Open(w));
        QVERIFY(w.Pick(IDC_COMBO_KEY, "Name"));
        QVERIFY(w.Pick(IDC_COMBO_VALUE, "Ann"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE_ALL), Qt::LeftButton);
        const FileState after = StateOf(m_path);
        QVERIFY(after.exists);
        QCOMPARE(after.bytes.size(), qsizetype(0));
        QCOMPARE(w.List().GetItemCount(), 0);
        QCOMPARE(w.Mode(), FILTER_ALL);
        QCOMPARE(w.Shown(IDC_COMBO_KEY), QString("All"));
        QCOMPARE(w.Items(IDC_COMBO_VALUE), QStringList());
    }

    void deleteAllOnAnEmptyRosterStillWritesTheFile()
    {
        UseRoster({}, false);
        QVERIFY(!StateOf(m_path).exists);
        RosterWindow w;
        QVERIFY(Open(w));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE_ALL), Qt::LeftButton);
        const FileState written = StateOf(m_path);
        QVERIFY(written.exists);
        QCOMPARE(written.bytes.size(), qsizetype(0));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE_ALL), Qt::LeftButton);
        QVERIFY(StateOf(m_path).inode != written.inode);  // rewritten again
    }

    void simulateUnderAFilterAppends250AndShowsAll()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        QVERIFY(Open(w));
        QVERIFY(w.Pick(IDC_COMBO_KEY, "City"));
        QVERIFY(w.Pick(IDC_COMBO_VALUE, "Pune"));
        QTest::mouseClick(w.Button(IDC_BUTTON_SIMULATE), Qt::LeftButton);

        const QByteArray file = StateOf(m_path).bytes;
        QCOMPARE(file.size(), qsizetype(255 * sizeof(StudentRecord)));
        QCOMPARE(file.left(5 * sizeof(StudentRecord)), Bytes(FiveStudents()));
        QCOMPARE(Bytes(g_store.m_records), file);
        QCOMPARE(w.Mode(), FILTER_ALL);
        QCOMPARE(w.Shown(IDC_COMBO_KEY), QString("All"));
        QCOMPARE(w.Items(IDC_COMBO_VALUE), QStringList());
        const QStringList numbers = w.Numbers();
        QCOMPARE(numbers.size(), 255);
        QCOMPARE(numbers.first(), QString("1"));
        QCOMPARE(numbers.last(), QString("255"));
        std::size_t indexed = 0;
        for (const auto& entry : g_store.m_nameIndex)
            indexed += entry.positions.size();
        QCOMPARE(indexed, std::size_t(255));  // loaded again at the end
    }

    void okAsksForTheWebPageThenCloses()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        const FileState before = StateOf(m_path);
        const INT_PTR result = RunModal(w, [&] { QTest::mouseClick(w.Button(IDOK), Qt::LeftButton); });
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(m_urls.urls, QList<QUrl>({QUrl("https://www.quillmere.example")}));
        QVERIFY(StateOf(m_path) == before);
    }

    void enterActsAsOk()
    {
        UseRoster(FiveStudents());
        RosterWindow w;
        const INT_PTR result = RunModal(w, [&] {
            w.View()->setFocus();
            QTest::keyClick(w.View(), Qt::Key_Return);
        });
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(m_urls.urls, QList<QUrl>({QUrl("https://www.quillmere.example")}));
    }

    void closingOpensNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void closingOpensNothing()
    {
        QFETCH(int, how);
        UseRoster(FiveStudents());
        RosterWindow w;
        const INT_PTR result = RunModal(w, [&] {
            if (how == 0)
                QTest::mouseClick(w.Button(IDCANCEL), Qt::LeftButton);
            else if (how == 1)
                QTest::keyClick(w.GetSafeHwnd(), Qt::Key_Escape);
            else
                w.GetSafeHwnd()->close();
        });
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(m_urls.urls, QList<QUrl>());
    }

    void aFailedSaveIsToldAndTheChangeWaitsForTheNextSave()
    {
        // A roster file without write bits: the store refuses to replace it even for root
        // (its own check, not the kernel's), so this runs as root too.
        UseRoster(FiveStudents());
        QVERIFY(::chmod(QFile::encodeName(m_path).constData(), 0444) == 0);
        const FileState before = StateOf(m_path);
        RosterWindow w;
        QVERIFY(Open(w));
        BoxRecorder boxes;
        {
            EditDialogAnswer answer({{IDC_EDIT_NAME, "Fay"}, {IDC_EDIT_AGE, "25"}, {IDC_EDIT_GPA, "3"}});
            QTest::mouseClick(w.Button(IDC_BUTTON_ADD), Qt::LeftButton);
            QCOMPARE(answer.opened, 1);
        }
        QCOMPARE(boxes.boxes.size(), size_t(1));
        const ShownBox& box = boxes.boxes[0];
        const QString text = QString::fromStdString(box.text);
        QVERIFY2(text.contains(m_path), qPrintable(text));
        QVERIFY2(text.contains("Permission denied"), qPrintable(text));
        QVERIFY2(text.contains("kept in this window") && text.contains("next change"), qPrintable(text));
        QCOMPARE(box.caption, std::string(AfxGetAppName()));
        QCOMPARE(box.type & 0xF0, UINT(MB_ICONWARNING));
        QVERIFY(!box.busyCursor);
        QVERIFY(StateOf(m_path) == before);
        QCOMPARE(w.Column(1).last(), QString("Fay"));  // kept in the window

        // once the file can be written, the next change saves both
        QVERIFY(::chmod(QFile::encodeName(m_path).constData(), 0644) == 0);
        QVERIFY(w.ClickRow("1"));
        {
            EditDialogAnswer answer({{IDC_EDIT_AGE, "40"}});
            QTest::mouseClick(w.Button(IDC_BUTTON_EDIT), Qt::LeftButton);
            QCOMPARE(answer.opened, 1);
        }
        QCOMPARE(boxes.boxes.size(), size_t(1));
        std::vector<StudentRecord> expected = FiveStudents();
        expected[0].nAge = 40;
        expected.push_back(Added("Fay", 25, "", "", 3.0));
        QCOMPARE(StateOf(m_path).bytes, Bytes(expected));
    }

    void aRosterFolderThatCannotBeWrittenIsTold()
    {
        // An immutable folder (chattr +i): no new file can be made in it, even by root.
        UseRoster(FiveStudents());
        const QString folder = QFileInfo(m_path).path();
        if (!SetImmutable(folder, true))
            QSKIP("cannot set the immutable flag here (needs CAP_LINUX_IMMUTABLE and ext4/xfs/btrfs)");
        struct Unfreeze {
            QString folder;
            ~Unfreeze() { SetImmutable(folder, false); }
        } unfreeze{folder};
        const FileState before = StateOf(m_path);
        RosterWindow w;
        QVERIFY(Open(w));
        BoxRecorder boxes;
        QVERIFY(w.ClickRow("2"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        const QString text = QString::fromStdString(boxes.boxes[0].text);
        QVERIFY2(text.contains(m_path), qPrintable(text));
        QVERIFY2(text.contains("Operation not permitted"), qPrintable(text));
        QVERIFY(StateOf(m_path) == before);
        QCOMPARE(w.Column(1), QStringList({"Ann", "Cid", "Dee", "Eve"}));

        // Delete All fails the same way and is told again: one message per command
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE_ALL), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), size_t(2));
        QCOMPARE(w.List().GetItemCount(), 0);
    }

    void simulateWithAFailedSaveToldOnceAndKeepsTheStudents()
    {
        // a file without write bits, refused by the store itself (see above)
        UseRoster(FiveStudents());
        QVERIFY(::chmod(QFile::encodeName(m_path).constData(), 0444) == 0);
        const FileState before = StateOf(m_path);
        RosterWindow w;
        QVERIFY(Open(w));
        QVERIFY(w.Pick(IDC_COMBO_KEY, "Country"));
        BoxRecorder boxes;
        QTest::mouseClick(w.Button(IDC_BUTTON_SIMULATE), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QVERIFY(!boxes.boxes[0].busyCursor);
        QVERIFY(QString::fromStdString(boxes.boxes[0].text).contains(m_path));
        QVERIFY(StateOf(m_path) == before);
        QCOMPARE(g_store.m_records.size(), std::size_t(255));
        QCOMPARE(w.Numbers().size(), 255);
        QCOMPARE(w.Mode(), FILTER_ALL);

        QVERIFY(::chmod(QFile::encodeName(m_path).constData(), 0644) == 0);
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE_ALL), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(StateOf(m_path).bytes.size(), qsizetype(0));
    }
};

QTEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
