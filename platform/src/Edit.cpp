#include "platform/Edit.h"

#include "ControlClass.h"

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QValidator>

namespace {

qm::BeepHandler& BeepSeam()
{
    static qm::BeepHandler handler;
    return handler;
}

// Plays the desktop's sound for input that a full field refuses.
void Beep()
{
    if (BeepSeam())
        BeepSeam()();
    else
        QApplication::beep();
}

int Utf8Size(const QString& text)
{
    return static_cast<int>(text.toUtf8().size());
}

// Limits the text to a number of UTF-8 bytes. What is typed or pasted beyond the limit is cut
// to the whole characters that fit, with a beep; a text already beyond it (set by the
// program) may still be shortened.
class ByteLimitValidator final : public QValidator {
public:
    ByteLimitValidator(QLineEdit* edit, int maxBytes) : QValidator(edit), m_max(maxBytes), m_previous(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { m_previous = t; });
    }
    State validate(QString& input, int& pos) const override
    {
        const int bytes = Utf8Size(input);
        if (bytes <= m_max || bytes < Utf8Size(m_previous))
            return Acceptable;
        // What was typed or pasted lies between what stayed of the text at its start and end.
        const qsizetype shorter = std::min(input.size(), m_previous.size());
        qsizetype prefix = 0;
        while (prefix < shorter && input[prefix] == m_previous[prefix])
            ++prefix;
        if (prefix > 0 && input[prefix - 1].isHighSurrogate())
            --prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix && input[input.size() - 1 - suffix] == m_previous[m_previous.size() - 1 - suffix])
            ++suffix;
        if (suffix > 0 && input[input.size() - suffix].isLowSurrogate())
            --suffix;
        const QString inserted = input.mid(prefix, input.size() - prefix - suffix);
        const int room = m_max - (bytes - Utf8Size(inserted));
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, inserted);
        qsizetype kept = 0;
        int used = 0;
        for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
            used += Utf8Size(inserted.mid(kept, next - kept));
            if (used > room)
                break;
            kept = next;
        }
        Beep();
        if (kept == 0)
            return Invalid;  // The field stays as it was.
        input = input.left(prefix) + inserted.left(kept) + input.right(suffix);
        pos = static_cast<int>(prefix + kept);
        return Acceptable;
    }

private:
    int m_max;
    QString m_previous;
};

QWidget* BuildEdit(QWidget* window, const qm::ControlTemplate& c, const QRect& r)
{
    auto* e = new QLineEdit(window);
    e->setFrame((c.style & WS_BORDER) != 0);
    qm::detail::SetTabStop(e, c.style);
    e->setContextMenuPolicy(Qt::DefaultContextMenu);
    CEdit(e).SetWindowText(c.text);
    e->setGeometry(r);
    const int id = c.id;
    QObject::connect(e, &QLineEdit::textChanged, e,
                     [e, id] { qm::detail::NotifyOwner(e, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(e)); });
    return e;
}

void SelectAll(QWidget* widget)
{
    CEdit(widget).SetSel(0, -1);
}

}  // namespace

const qm::detail::ControlClass qm::detail::kEditClass{
    .build = &BuildEdit, .wrap = &Wrap<CEdit>, .focusedFirst = &SelectAll, .namedByLabel = true};

void CEdit::SetLimitText(UINT nMax)
{
    auto* e = qobject_cast<QLineEdit*>(m_wnd);
    if (!e)
        return;
    if (auto* old = dynamic_cast<const ByteLimitValidator*>(e->validator())) {
        e->setValidator(nullptr);
        delete old;
    }
    if (nMax == 0)
        return;
    e->setValidator(new ByteLimitValidator(e, static_cast<int>(nMax)));
}

void CEdit::SetSel(int nStart, int nEnd)
{
    auto* e = qobject_cast<QLineEdit*>(m_wnd);
    if (!e)
        return;
    const int len = static_cast<int>(e->text().size());
    if (nStart == -1) {
        e->deselect();
        return;
    }
    if (nEnd < 0 || nEnd > len)
        nEnd = len;
    if (nStart > len)
        nStart = len;
    e->setSelection(nStart, nEnd - nStart);  // A negative length leaves the cursor at nEnd.
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == EM_SETSEL) {
        SetSel(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

QString CEdit::WidgetText() const
{
    auto* e = qobject_cast<const QLineEdit*>(m_wnd.data());
    return e ? e->text() : CWnd::WidgetText();
}

void CEdit::ShowWidgetText(const QString& text)
{
    auto* e = qobject_cast<QLineEdit*>(m_wnd.data());
    if (!e)
        return CWnd::ShowWidgetText(text);
    // The program's own text is shown whole, without a beep.
    const QValidator* limit = e->validator();
    e->setValidator(nullptr);
    e->setText(text);
    e->setValidator(limit);
}

qm::BeepHandler qm::SetBeepHandler(BeepHandler handler)
{
    BeepHandler previous = std::move(BeepSeam());
    BeepSeam() = std::move(handler);
    return previous;
}
