// These handle message boxes in tests. The recorder answers every message box of the layer
// without showing it and keeps what it was asked, so that a test needs no nested event loop for
// it.
#pragma once

#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <vector>

// The recorder keeps what a message box was asked to show, and whether the busy cursor was up then.
struct ShownBox : qm::MessageBoxRequest {
    bool busyCursor = false;
};

class MessageBoxRecorder {
public:
    // The argument `answer` is the button every box is answered with.
    explicit MessageBoxRecorder(int button = IDOK) : answer(button)
    {
        m_previous = qm::SetMessageBoxHandler([this](const qm::MessageBoxRequest& r) {
            boxes.push_back({r, QApplication::overrideCursor() != nullptr});
            if (whileShown)
                whileShown();
            return answer;
        });
    }
    ~MessageBoxRecorder() { qm::SetMessageBoxHandler(std::move(m_previous)); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<ShownBox> boxes;
    int answer;
    // The recorder calls this while each box is up, e.g. to look at the window behind it.
    std::function<void()> whileShown;

private:
    qm::MessageBoxHandler m_previous;
};

// This answers the next real Qt message box (with no recorder installed) with OK, and keeps
// what it showed. Make it (not const: it fills in) just before what opens the box.
struct RealMessageBoxAnswer {
    RealMessageBoxAnswer()
    {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            parent = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        });
    }
    RealMessageBoxAnswer(const RealMessageBoxAnswer&) = delete;
    RealMessageBoxAnswer& operator=(const RealMessageBoxAnswer&) = delete;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
};
