// The find bar: a small window beside the roster window where the user types a part of a
// name, city or country. Each change of the text finds from the current row on; Enter, F3 and
// Next find the next row, Shift+F3 and Previous the one before; Escape closes it.
#pragma once

#include "ResourceIds.h"

#include "platform/Platform.h"

#include <functional>
#include <string>

// What made the bar look: a change of the text, or a key or button for the next or previous
// row; or the bar closed, and the roster window takes the keys again.
enum class FindStep { Typed, Next, Previous, Closed };

class CFindDlg : public CDialog {
public:
    // find: whether a row holds the text, which it then makes current.
    using Finder = std::function<bool(const std::string& text, FindStep step)>;

    CFindDlg(CWnd* owner, Finder find);

    // Opens the bar (or brings it back) with its text selected, ready for typing.
    void Open();
    // The next or previous row for the text typed, as the keys ask from the roster window.
    void Step(FindStep step);

protected:
    BOOL OnInitDialog() override;
    void OnEnChangeText();
    void OnNext() { Step(FindStep::Next); }
    void OnPrevious() { Step(FindStep::Previous); }
    void OnCancel() override;

    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_owner;
    Finder m_find;
};
