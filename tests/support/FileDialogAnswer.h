// Answers every file dialog of the layer with one path (empty: Cancel) and keeps what was
// asked, so that a test needs no nested event loop for it.
#pragma once

#include "platform/FileDialog.h"

#include <string>
#include <vector>

class FileDialogAnswer {
public:
    explicit FileDialogAnswer(std::string path) : m_path(std::move(path))
    {
        m_previous = qm::SetFileDialogHandler([this](const qm::FileDialogRequest& r) {
            requests.push_back(r);
            return m_path;
        });
    }
    ~FileDialogAnswer() { qm::SetFileDialogHandler(std::move(m_previous)); }
    FileDialogAnswer(const FileDialogAnswer&) = delete;
    FileDialogAnswer& operator=(const FileDialogAnswer&) = delete;

    std::vector<qm::FileDialogRequest> requests;

private:
    std::string m_path;
    qm::FileDialogHandler m_previous;
};
