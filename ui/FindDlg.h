// The find bar is a small window beside the roster window where the user types a part of a
// name, city or country. Each change of the text finds from the current row on; Enter, F3 and
// Next find the next row, Shift+F3 and Previous the one before; Escape closes it.
#pragma once

#include "ResourceIds.h"

#include "platform/Platform.h"

#include <functional>
#include <string>

// A FindStep tells what made the bar look: a change of the text, or a key or button for the next or
// previous row; or the bar closed, and the roster window takes the keys again.
enum class FindStep { Typed, Next, Previous, Closed };

struct FindResult {
    bool found = false;
    bool wrapped = false;  // It went past the end (or, looking back, the start) to get there.
    bool pending = false;  // The find is still looking, and ShowResult tells the outcome.
};

class CFindDlg : public CDialog {
public:
    // The finder tells whether a row holds the text, which it then makes current.
    using Finder = std::function<FindResult(const std::string& text, FindStep step)>;

    CFindDlg(CWnd* owner, Finder find);

    // Opens the bar (or brings it back) with its text selected, ready for typing.
    void Open();
    // Finds the next or previous row for the text typed, as the keys ask from the roster window.
    void Step(FindStep step);
    // Tells that the row found is the index-th of `total` rows that hold the text ("3 of 17"). The
    // count comes as soon as the rows are counted, which may be a moment after the row was found.
    void ShowCount(int index, int total);
    // Shows the outcome of a step that was still looking when it returned.
    void ShowResult(const FindResult& result);

protected:
    BOOL OnInitDialog() override;
    void OnEnChangeText();
    void OnNext() { Step(FindStep::Next); }
    void OnPrevious() { Step(FindStep::Previous); }
    void OnCancel() override;

    DECLARE_MESSAGE_MAP()

private:
    void ShowStatus();

    CWnd* m_owner;
    Finder m_find;
    bool m_placed = false;
    FindStep m_lastStep = FindStep::Typed;
    std::string m_count;  // The count reads "3 of 17", once known.
    std::string m_note;   // The last step says this beside the count.
};
