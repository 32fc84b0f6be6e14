/*
 * Shows a modal message box described by MB_ flags and returns the ID of the button chosen.
 * AfxMessageBox picks an owner and a default icon, then calls ShowMessageBox. That passes the
 * whole request to the installed handler if there is one, and otherwise builds and runs a
 * QMessageBox, which an event filter centres as it is shown.
 */
#include "platform/MessageBox.h"

#include "DialogWindow.h"

#include "platform/App.h"
#include "platform/CString.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace qm {
namespace {
// Centres the box's frame over its owner once the box has its size, which a message box
// settles (wrapping its text) only when it is shown, before it is mapped.
class CentreWhenShown final : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            auto* box = static_cast<QMessageBox*>(o);
            box->setText(box->text());  // This lets the box wrap its text for its final size now.
            PlaceFrame(box);
        }
        // The event is only observed here; returning true would keep the Show event from the box
        // itself.
        return false;
    }
};

MessageBoxHandler& Handler()
{
    static MessageBoxHandler h;
    return h;
}
}  // namespace

// The handler replaced is returned so that a caller can put it back; setting an empty one brings
// back the Qt box.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type, const std::string& yesText,
                   const std::string& noText)
{
    if (auto& h = Handler())
        return h(MessageBoxRequest{owner, caption, text, type, yesText, noText});
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The type packs separate choices: the 0xF0 bits select the icon and the 0xF bits the buttons,
    // so MB_YESNO | MB_ICONQUESTION yields Question here and Yes and No below.
    switch (type & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    const bool withCancel = (type & 0xF) == MB_YESNOCANCEL;
    const bool yesNo = (type & 0xF) == MB_YESNO || withCancel;
    QMessageBox::StandardButtons buttons = yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    QMessageBox box(icon, BytesToDisplay(caption), BytesToDisplay(text), buttons, owner);
    if (!yesText.empty())
        box.button(QMessageBox::Yes)->setText(BytesToDisplay(yesText));
    if (!noText.empty())
        box.button(QMessageBox::No)->setText(BytesToDisplay(noText));
    // Without this, Qt would guess the format, and text that looks like markup would be rendered
    // instead of shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    if (yesNo) {
        box.setDefaultButton((type & MB_DEFBUTTON2) ? QMessageBox::No : QMessageBox::Yes);
        // Escape or closing the box counts as Cancel where there is one, else as No, so a Yes/No
        // box closed that way returns IDNO.
        box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
    }
    CentreWhenShown centre;
    box.installEventFilter(&centre);
    const int answer = box.exec();
    if (!yesNo)
        return IDOK;
    if (answer == QMessageBox::Cancel)
        return IDCANCEL;
    return answer == QMessageBox::Yes ? IDYES : IDNO;
}

}  // namespace qm

int AfxMessageBox(LPCTSTR text, UINT nType, UINT)
{
    if ((nType & 0xF0) == 0)
        nType |= MB_ICONEXCLAMATION;
    // An open modal dialog comes before the active window, so the box belongs to the dialog the
    // user is in. With neither, the owner stays null and the box is modal to the whole
    // application.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    return qm::ShowMessageBox(owner, text ? text : "", AfxGetAppName(), nType);
}
