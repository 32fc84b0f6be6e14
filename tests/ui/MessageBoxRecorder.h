#pragma once

#include "platform/MessageBox.h"

#include <QApplication>

#include <vector>

// What a message box was asked to show, and whether the busy cursor was up then.
struct ShownBox : qm::MessageBoxRequest {
    bool busyCursor = false;
};

// Answers every message box with `answer` (OK unless a test sets it) and keeps what it was
// asked, so that a test needs no nested event loop for it.
class BoxRecorder {
public:
    BoxRecorder()
    {
        m_previous = qm::SetMessageBoxHandler([this](const qm::MessageBoxRequest& r) {
            boxes.push_back({r, QApplication::overrideCursor() != nullptr});
            return answer;
        });
    }
    ~BoxRecorder() { qm::SetMessageBoxHandler(std::move(m_previous)); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<ShownBox> boxes;
    int answer = IDOK;

private:
    qm::MessageBoxHandler m_previous;
};
