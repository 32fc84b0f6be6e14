#include "platform/Edit.h"

#include "ControlClass.h"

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
        return (n <= m_max || n < m_current) ? Acceptable : Invalid;
    }

private:
    int m_max;
    int m_current;
};

QWidget* BuildEdit(QWidget* window, const qm::ControlTemplate& c, const QRect& r) {
    auto* e = new QLineEdit(window);
    e->setFrame((c.style & WS_BORDER) != 0);
    qm::detail::SetTabStop(e, c.style);
    e->setContextMenuPolicy(Qt::DefaultContextMenu);
    CEdit(e).SetWindowText(c.text);
    e->setGeometry(r);
    const int id = c.id;
    QObject::connect(e, &QLineEdit::textChanged, e, [e, id] {
        qm::detail::NotifyOwner(e, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(e));
    });
    return e;
}

void SelectAll(QWidget* widget) { CEdit(widget).SetSel(0, -1); }

}  // namespace

const qm::detail::ControlClass qm::detail::kEditClass{
    .build = &BuildEdit, .wrap = &Wrap<CEdit>, .focusedFirst = &SelectAll, .namedByLabel = true};

void CEdit::SetLimitText(UINT nMax) {
    auto* e = qobject_cast<QLineEdit*>(m_wnd);
    if (!e) return;
    if (auto* old = dynamic_cast<const ByteLimitValidator*>(e->validator())) {
        e->setValidator(nullptr);
        delete old;
    }
    if (nMax == 0) return;
    e->setValidator(new ByteLimitValidator(e, static_cast<int>(nMax)));
}

void CEdit::SetSel(int nStart, int nEnd) {
    auto* e = qobject_cast<QLineEdit*>(m_wnd);
    if (!e) return;
    const int len = static_cast<int>(e->text().size());
    if (nStart == -1) {
        e->deselect();
        return;
    }
    if (nEnd < 0 || nEnd > len) nEnd = len;
    if (nStart > len) nStart = len;
    e->setSelection(nStart, nEnd - nStart);  // a negative length leaves the cursor at nEnd
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == EM_SETSEL) {
        SetSel(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

QString CEdit::WidgetText() const {
    auto* e = qobject_cast<const QLineEdit*>(m_wnd.data());
    return e ? e->text() : CWnd::WidgetText();
}

void CEdit::ShowWidgetText(const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(m_wnd.data())) e->setText(text);
    else CWnd::ShowWidgetText(text);
}
