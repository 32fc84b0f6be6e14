// Driving the roster window in tests: a roster file in a temporary directory loaded into
// g_store, the window opened modeless, and the user's picks made through the real widgets.
#pragma once

#include "QuillmereDlg.h"
#include "StudentStore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rosterdriver {

inline StudentRecord Student(std::string_view name, int age, std::string_view city,
                             std::string_view country, double gpa)
{
    StudentRecord r{};
    std::memcpy(r.szName, name.data(), std::min(name.size(), sizeof r.szName - 1));
    std::memcpy(r.szCity, city.data(), std::min(city.size(), sizeof r.szCity - 1));
    std::memcpy(r.szCountry, country.data(), std::min(country.size(), sizeof r.szCountry - 1));
    r.nAge = age;
    r.dGPA = gpa;
    return r;
}

// A roster file of its own for each test, loaded into g_store as the program loads it.
class RosterFixture {
public:
    explicit RosterFixture(const std::vector<StudentRecord>& records)
    {
        {
            std::ofstream out(Path(), std::ios::binary);
            out.write(reinterpret_cast<const char*>(records.data()),
                      static_cast<std::streamsize>(records.size() * sizeof(StudentRecord)));
        }
        UsePath(Path());
    }
    // No roster file at all.
    RosterFixture() { UsePath(Path()); }

    std::string Path() const { return m_dir.filePath(QStringLiteral("students.bin")).toStdString(); }
    std::string Dir() const { return m_dir.path().toStdString(); }

    static void UsePath(const std::string& path)
    {
        std::strncpy(g_store.m_szPath, path.c_str(), sizeof g_store.m_szPath - 1);
        g_store.m_szPath[sizeof g_store.m_szPath - 1] = '\0';
        g_store.m_records.clear();
        g_store.Load();
    }

private:
    QTemporaryDir m_dir;
};

// The window with its members and controls reachable from a test.
class RosterDlg : public CQuillmereDlg {
public:
    using CQuillmereDlg::m_comboKey;
    using CQuillmereDlg::m_comboValue;
    using CQuillmereDlg::m_hIcon;
    using CQuillmereDlg::m_listStudents;
    using CQuillmereDlg::m_nFilterMode;
    using CQuillmereDlg::m_strKey;
    using CQuillmereDlg::m_strValue;

    QComboBox* Box(int id) const { return qobject_cast<QComboBox*>(ControlWidget(id)); }

    // One column's texts, row by row.
    std::vector<std::string> Column(int col) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < m_listStudents.GetItemCount(); ++row)
            texts.push_back(m_listStudents.GetItemText(row, col).Bytes());
        return texts;
    }
    std::vector<std::string> Row(int row) const
    {
        std::vector<std::string> texts;
        for (int col = 0; col < 6; ++col)
            texts.push_back(m_listStudents.GetItemText(row, col).Bytes());
        return texts;
    }
    static std::vector<std::string> Items(const CComboBox& box)
    {
        std::vector<std::string> items;
        for (int i = 0; i < box.GetCount(); ++i) {
            CString s;
            box.GetLBText(i, s);
            items.push_back(s.Bytes());
        }
        return items;
    }
};

// Opens the window modeless and waits until it is active, so keys and picks reach it.
inline bool Open(RosterDlg& dlg)
{
    if (!dlg.Create())
        return false;
    QWidget* w = dlg.GetSafeHwnd();
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Picks an item as the user does: drops the list down, moves to the item, presses Enter.
// Returns false when the list did not open or close.
inline bool Pick(QComboBox* box, int index)
{
    QCoreApplication::processEvents();  // the box shows its items from the next turn of the loop
    if (!box || index < 0 || index >= box->count())
        return false;
    box->showPopup();
    QAbstractItemView* view = box->view();
    if (!QTest::qWaitFor([&] { return view->isVisible(); }, 2000))
        return false;
    view->setCurrentIndex(box->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    return QTest::qWaitFor([&] { return !view->isVisible(); }, 2000);
}

// Picks the first item with this text.
inline bool Pick(QComboBox* box, const QString& text)
{
    QCoreApplication::processEvents();
    return box && Pick(box, box->findText(text, Qt::MatchExactly));
}

// Runs a modal dialog that `start` opens (a command, a system-menu entry) and hands the
// dialog's window to `script` once it is active. The dialog is closed with `closeWith`
// afterwards if the script left it open, so a failed check never hangs the run. Returns the
// window that was open, or nullptr when none opened.
inline QWidget* WithModal(const std::function<void()>& start, const std::function<void(QWidget*)>& script,
                          int closeWith = IDCANCEL)
{
    QWidget* seen = nullptr;
    bool fired = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        QWidget* w = QApplication::activeModalWidget();
        seen = w;
        if (!w)
            return;
        script(w);  // a script that types waits for the window to be active itself
        if (auto* dlg = dynamic_cast<CDialog*>(qm::WindowObjectOf(w)); dlg && dlg->IsRunningModal())
            dlg->EndDialog(closeWith);
    });
    start();
    (void)QTest::qWaitFor([&] { return fired; }, 5000);
    return seen;
}

// While it lives, watches (in the background) for a modal dialog to open, hands the first
// one to `script` and closes it with `closeWith` if the script left it open. Keep it in the
// test's scope, so that it cannot catch a later test's dialog.
class WhenModalOpens {
public:
    explicit WhenModalOpens(std::function<void(QWidget*)> script, int closeWith = IDCANCEL)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, script = std::move(script), closeWith] {
            QWidget* w = QApplication::activeModalWidget();
            auto* dlg = w ? dynamic_cast<CDialog*>(qm::WindowObjectOf(w)) : nullptr;
            if (!dlg || !dlg->IsRunningModal())
                return;
            m_poll.stop();
            script(w);
            if (dlg->IsRunningModal() && dlg->GetModalResult() == -1)
                dlg->EndDialog(closeWith);
        });
        m_poll.start(10);
    }

private:
    QTimer m_poll;
};

}  // namespace rosterdriver
