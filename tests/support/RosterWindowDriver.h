// These drive the roster window in tests: the window opened modeless with its members in reach,
// the user's picks and clicks made through the real widgets, the Add/Edit dialog answered. The
// roster itself comes from GlobalRoster.h.
#pragma once

#include "Dialogs.h"
#include "GlobalRoster.h"

#include "QuillmereDlg.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using Texts = std::vector<std::string>;

// RosterDlg makes the window's members and controls reachable from a test.
class RosterDlg : public CQuillmereDlg {
public:
    using CQuillmereDlg::m_comboKey;
    using CQuillmereDlg::m_comboValue;
    using CQuillmereDlg::m_hIcon;
    using CQuillmereDlg::m_listStudents;
    using CQuillmereDlg::m_nFilterMode;
    using CQuillmereDlg::m_strValue;

    QComboBox* Box(int id) const { return qobject_cast<QComboBox*>(ControlWidget(id)); }
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(ControlWidget(id)); }
    qm::ListView* View() const { return m_listStudents.View(); }
    // Returns the text a box shows, once its changes are on screen.
    QString Shown(int boxId) const
    {
        QCoreApplication::processEvents();
        return Box(boxId)->currentText();
    }

    // Returns one column's texts, row by row.
    Texts Column(int col) const
    {
        Texts texts;
        for (int row = 0; row < m_listStudents.GetItemCount(); ++row)
            texts.push_back(m_listStudents.GetItemText(row, col).Bytes());
        return texts;
    }
    Texts Numbers() const { return Column(0); }
    Texts Row(int row) const
    {
        Texts texts;
        for (int col = 0; col < 6; ++col)
            texts.push_back(m_listStudents.GetItemText(row, col).Bytes());
        return texts;
    }
    static Texts Items(const CComboBox& box)
    {
        Texts items;
        for (int i = 0; i < box.GetCount(); ++i) {
            CString s;
            box.GetLBText(i, s);
            items.push_back(s.Bytes());
        }
        return items;
    }

    // Returns the "No" of the selected row, once the list shows its changes, or empty when none is selected.
    std::string SelectedNumber() const
    {
        QCoreApplication::processEvents();
        const int row = m_listStudents.GetNextItem(-1, LVNI_SELECTED);
        return row < 0 ? std::string() : m_listStudents.GetItemText(row, 0).Bytes();
    }
    // Tells whether the selected row is the current one and wholly in view, top to bottom.
    bool SelectedRowInView() const
    {
        const int row = m_listStudents.GetNextItem(-1, LVNI_SELECTED);
        if (row < 0 || View()->currentIndex().row() != row)
            return false;
        const QRect r = View()->visualRect(View()->model()->index(row, 0));
        return r.top() >= 0 && r.bottom() < View()->viewport()->height();
    }

    // Clicks the row whose "No" is `number`, as the user does; it returns true when a row is selected then.
    bool ClickRow(const std::string& number)
    {
        const QRect r = RowRect(number);
        if (!r.isValid())
            return false;
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
        return m_listStudents.GetNextItem(-1, LVNI_SELECTED) >= 0;
    }
    bool DoubleClickRow(const std::string& number)
    {
        const QRect r = RowRect(number);
        if (!r.isValid())
            return false;
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, r.center());
        return true;
    }

private:
    QRect RowRect(const std::string& number)
    {
        QCoreApplication::processEvents();  // The list shows its rows from the next turn of the loop.
        const Texts numbers = Numbers();
        const auto at = std::find(numbers.begin(), numbers.end(), number);
        if (at == numbers.end())
            return {};
        return View()->visualRect(View()->model()->index(static_cast<int>(at - numbers.begin()), 0));
    }
};

// Clicks a button of the dialog, as the user does.
inline void Press(CDialog& dlg, int id)
{
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg.ControlWidget(id)), Qt::LeftButton);
}

// Opens the system menu as the user does, with Shift+F10; it returns null when it did not show.
inline QMenu* OpenSystemMenu(RosterDlg& dlg)
{
    QTest::keyClick(dlg.GetSafeHwnd(), Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = nullptr;
    const bool shown = QTest::qWaitFor([&] { return (menu = dlg.GetSafeHwnd()->findChild<QMenu*>()) && menu->isVisible(); });
    return shown ? menu : nullptr;
}

// Returns the menu's entry for a command, or null when it has none.
inline QAction* Action(QMenu* menu, UINT id)
{
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().toUInt() == id)
            return action;
    return nullptr;
}

// Picks an item as the user does: drops the list down, moves to the item, presses Enter. It
// returns false when there is no such item or the list did not open or close.
inline bool Pick(QComboBox* box, int index)
{
    QCoreApplication::processEvents();  // The box shows its items from the next turn of the loop.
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

// Answers the Add/Edit dialog the next time one opens, for as long as it lives: fills the
// fields it is given, then OK or Cancel. A dialog still open afterwards (a value was refused)
// is cancelled.
class EditDialogAnswer {
public:
    explicit EditDialogAnswer(std::map<int, QString> fields, bool ok = true)
        : m_watcher([this, fields = std::move(fields), ok](QWidget* w) { Answer(w, fields, ok); }, IDCANCEL,
                    [](QWidget* w) { return Field(w, IDC_EDIT_NAME) != nullptr; })
    {
    }
    int opened = 0;
    QString caption;
    QStringList shown;  // The dialog showed the five fields like this.

private:
    static QLineEdit* Field(QWidget* w, int id) { return w->findChild<QLineEdit*>(QStringLiteral("qm_control_%1").arg(id)); }
    void Answer(QWidget* w, const std::map<int, QString>& fields, bool ok)
    {
        ++opened;
        caption = w->windowTitle();
        for (int id : {IDC_EDIT_NAME, IDC_EDIT_AGE, IDC_EDIT_CITY, IDC_EDIT_COUNTRY, IDC_EDIT_GPA})
            shown << Field(w, id)->text();
        for (const auto& [id, text] : fields)
            Field(w, id)->setText(text);
        if (auto* b = w->findChild<QPushButton*>(QStringLiteral("qm_control_%1").arg(ok ? IDOK : IDCANCEL)))
            b->click();
    }
    WhenModalOpens m_watcher;
};
