/*
 * Carries out the edit and icon calls of the control wrappers on Qt widgets. The byte limit of an
 * edit lives in a validator that is a child of the widget, so a temporary CEdit, as EditDefProc
 * makes for a message, finds the same limit again. When the widget is gone or of another kind, the
 * calls change nothing and give back a zero or null result.
 */
#include "platform/Controls.h"

#include "platform/Icon.h"

#include <QLabel>
#include <QLineEdit>
#include <QValidator>

namespace {

// Refuses an input that makes the text longer than the limit in UTF-8 bytes. A text already
// beyond the limit (set by the program) may still be shortened.
class ByteLimitValidator final : public QValidator {
public:
    ByteLimitValidator(QLineEdit* edit, int maxBytes) : QValidator(edit), m_max(maxBytes) {
        m_current = static_cast<int>(edit->text().toUtf8().size());
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString& t) { m_current = static_cast<int>(t.toUtf8().size()); });
    }
    State validate(QString& input, int&) const override {
        const int n = static_cast<int>(input.toUtf8().size());
        // With a limit of 3 and a text of 6 bytes set by the program, deleting down to 5 passes
        // because 5 < 6, while typing a seventh is refused. m_current still has the old length
        // here, since textChanged comes after validation.
        return (n <= m_max || n < m_current) ? Acceptable : Invalid;
    }
    int limit() const { return m_max; }

private:
    int m_max;
    int m_current;
};

}  // namespace

void CEdit::SetLimitText(UINT nMax) {
    auto* e = qobject_cast<QLineEdit*>(m_wnd);
    if (!e) return;
    if (auto* old = dynamic_cast<const ByteLimitValidator*>(e->validator())) {
        e->setValidator(nullptr);
        // setValidator does not delete the one it replaces, so without this each new limit would
        // leave another child on the edit.
        delete old;
    }
    if (nMax == 0) return;
    e->setValidator(new ByteLimitValidator(e, static_cast<int>(nMax)));
}

UINT CEdit::GetLimitText() const {
    auto* e = qobject_cast<QLineEdit*>(m_wnd);
    if (!e) return 0;
    if (auto* v = dynamic_cast<const ByteLimitValidator*>(e->validator())) return static_cast<UINT>(v->limit());
    return 0x7FFFFFFE;
}

void CEdit::SetSel(int nStart, int nEnd, BOOL) {
    auto* e = qobject_cast<QLineEdit*>(m_wnd);
    if (!e) return;
    const int len = static_cast<int>(e->text().size());
    if (nStart == -1) {
        e->deselect();
        return;
    }
    // Positions count UTF-16 units, unlike the byte limit. A negative end means the end of the
    // text, so 0 and -1 select all of it.
    if (nEnd < 0 || nEnd > len) nEnd = len;
    if (nStart > len) nStart = len;
    if (nStart <= nEnd) e->setSelection(nStart, nEnd - nStart);
    else e->setSelection(nStart, nEnd - nStart);  // negative length: cursor at nEnd
}

void CEdit::GetSel(int& nStart, int& nEnd) const {
    nStart = nEnd = 0;
    auto* e = qobject_cast<QLineEdit*>(m_wnd);
    if (!e) return;
    if (e->hasSelectedText()) {
        nStart = e->selectionStart();
        nEnd = e->selectionEnd();
    } else {
        nStart = nEnd = e->cursorPosition();
    }
}

HICON CStatic::SetIcon(HICON hIcon) {
    auto* l = qobject_cast<QLabel*>(m_wnd);
    if (!l) return nullptr;
    // Read before the property is overwritten. The label keeps only the pointer, and nothing here
    // deletes the icon.
    HICON previous = GetIcon();
    l->setProperty("_qm_icon", QVariant::fromValue(static_cast<void*>(hIcon)));
    l->setPixmap(hIcon ? hIcon->icon.pixmap(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)) : QPixmap());
    return previous;
}

HICON CStatic::GetIcon() const {
    auto* l = qobject_cast<QLabel*>(m_wnd);
    return l ? static_cast<HICON>(l->property("_qm_icon").value<void*>()) : nullptr;
}

namespace qm::detail {

// *handled is written only for a message dealt with here, so the caller must set it to false
// first.
LRESULT EditDefProc(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
    auto* e = qobject_cast<QLineEdit*>(w);
    if (!e) return 0;
    CEdit edit(w);
    switch (message) {
    case EM_LIMITTEXT:
        *handled = true;
        edit.SetLimitText(static_cast<UINT>(wParam));
        return 0;
    case EM_SETSEL:
        *handled = true;
        edit.SetSel(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_CLEAR:
        *handled = true;
        e->del();
        return 0;
    default:
        return 0;
    }
}

}  // namespace qm::detail
