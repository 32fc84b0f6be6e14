#include "platform/StaticText.h"

#include "ControlClass.h"

#include <QLabel>

#include <algorithm>

#include <climits>

namespace {

// Tells whether the text has an '&' that marks a letter ("&&" is an ampersand).
bool HasMnemonic(std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] != '&')
                return true;
            ++i;
        }
    }
    return false;
}

// Returns the text as it shows without a mnemonic: "&&" is one ampersand, "&x" is x.
std::string WithoutMnemonic(std::string_view s)
{
    std::string shown;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size())
            ++i;
        shown += s[i];
    }
    return shown;
}

bool MnemonicGoesToNextTabStop(const qm::ControlTemplate& c)
{
    return !(c.style & SS_NOPREFIX) && HasMnemonic(c.text);
}

QWidget* BuildStatic(QWidget* window, const qm::ControlTemplate& c, const QRect& r)
{
    auto* l = new QLabel(window);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setFocusPolicy(Qt::NoFocus);
    // A label draws its mnemonic only once it has a buddy (LinkMnemonicsToNextTabStops); until
    // then an SS_NOPREFIX text shows every '&' as it stands.
    const bool keepsAmpersands = (c.style & SS_NOPREFIX) || MnemonicGoesToNextTabStop(c);
    CStatic(l).SetWindowText(keepsAmpersands ? c.text : WithoutMnemonic(c.text));
    // A text a pixel or two wider than its room in the desktop's font is shown whole.
    l->setGeometry(QRect(r.topLeft(), QSize(std::max(r.width(), l->sizeHint().width()), r.height())));
    return l;
}

}  // namespace

const qm::detail::ControlClass qm::detail::kStaticClass{.build = &BuildStatic, .wrap = &Wrap<CStatic>, .partOfBackground = true};

namespace qm::detail {
void LinkMnemonicsToNextTabStops(const std::vector<Control>& controls, const std::vector<ControlTemplate>& templates)
{
    std::vector<QLabel*> waiting;
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        if (c.kind == ControlKind::Static && MnemonicGoesToNextTabStop(templates[i])) {
            waiting.push_back(static_cast<QLabel*>(c.widget));
        } else if ((c.style & WS_TABSTOP) && c.widget->focusPolicy() != Qt::NoFocus) {
            for (QLabel* l : waiting)
                l->setBuddy(c.widget);
            waiting.clear();
        }
    }
    // No tab stop follows, so the mnemonic has nowhere to go, and the text shows without it.
    for (QLabel* l : waiting)
        CStatic(l).SetWindowText(WithoutMnemonic(CStatic(l).GetWindowText().Bytes()));
}

void NameControlsByTheirLabels(const std::vector<Control>& controls)
{
    for (const auto& c : controls) {
        if (!c.cls->namedByLabel)
            continue;
        if (!c.widget->accessibleName().isEmpty())
            continue;
        const QRect g = c.widget->geometry();
        QLabel* label = nullptr;
        int gap = INT_MAX;
        for (const auto& s : controls) {
            if (s.kind != ControlKind::Static)
                continue;
            const QRect lg = s.widget->geometry();
            const int middle = lg.center().y();
            if (middle < g.top() || middle > g.bottom() || lg.right() >= g.left() || g.left() - lg.right() >= gap)
                continue;
            gap = g.left() - lg.right();
            label = qobject_cast<QLabel*>(s.widget);
        }
        if (!label)
            continue;
        QString name =
            label->buddy() ? QString::fromStdString(WithoutMnemonic(CStatic(label).GetWindowText().Bytes())) : label->text();
        name = name.trimmed();
        if (name.endsWith(u':'))
            name.chop(1);
        c.widget->setAccessibleName(name.trimmed());
        // The buddy is also where a mnemonic would go, so only a tab stop takes it.
        if (!label->buddy() && !label->text().contains(u'&') && (c.style & WS_TABSTOP))
            label->setBuddy(c.widget);
    }
}
}  // namespace qm::detail

QString CStatic::WidgetText() const
{
    auto* l = qobject_cast<const QLabel*>(m_wnd.data());
    return l ? l->text() : CWnd::WidgetText();
}

void CStatic::ShowWidgetText(const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(m_wnd.data()))
        l->setText(text);
    else
        CWnd::ShowWidgetText(text);
}
