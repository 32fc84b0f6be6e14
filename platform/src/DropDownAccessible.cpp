/*
 * Gives combo boxes that cannot be edited an accessible object of their own, in place of Qt's. Qt
 * hands the installed factory a class name and an object; the factory makes the object here or
 * returns null to leave the matter to Qt. The accessible object keeps no state: it reads the box
 * at the time of each call, and passes what it does not answer itself to QAccessibleWidget.
 */
#include "DropDownAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace qm::detail {
namespace {

class DropDownAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit DropDownAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The class has two bases at different addresses, so the pointer must become the text
        // interface's before it turns into void*; a bare this would be read wrongly.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        // An empty accessible name falls through to the base class, which looks for a name in its
        // own way.
        if (t == QAccessible::Name && !box()->accessibleName().isEmpty())
            return box()->accessibleName();
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The dropped-down list is its one child, as in Qt's own.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The objects are compared, not the interfaces, so any interface that stands for the list
        // view gets index 0.
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override { return QStringList{showMenuAction()} << QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

    // The text interface gives the shown item, read only.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // The end is exclusive: with "All" shown, text(0, 2) gives "Al".
    QString text(int start, int end) const override { return box()->currentText().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(box()->currentText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    // Qt tries the names of the object's class and then of its bases, so a class derived from
    // QComboBox can arrive here too.
    if (className == QLatin1String("QComboBox"))
        if (auto* box = qobject_cast<QComboBox*>(object); box && !box->isEditable())
            return new DropDownAccessible(box);
    return nullptr;
}

}  // namespace

void InstallDropDownAccessible()
{
    // The initialiser of a local static runs at the first call alone, which is what makes later
    // calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace qm::detail
