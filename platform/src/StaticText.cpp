#include "platform/StaticText.h"

#include "ControlClass.h"

#include <QLabel>

namespace {

// Whether the text has an '&' that marks a letter ("&&" is an ampersand).
bool HasMnemonic(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] != '&') return true;
            ++i;
        }
    }
    return false;
}

// The text as it shows without a mnemonic: "&&" is one ampersand, "&x" is x.
std::string WithoutMnemonic(std::string_view s) {
    std::string shown;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        shown += s[i];
    }
    return shown;
}

bool MnemonicGoesToNextTabStop(const qm::ControlTemplate& c) {
    return !(c.style & SS_NOPREFIX) && HasMnemonic(c.text);
}

QWidget* BuildStatic(QWidget* window, const qm::ControlTemplate& c, const QRect& r) {
    auto* l = new QLabel(window);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setFocusPolicy(Qt::NoFocus);
    // A label draws its mnemonic only once it has a buddy (LinkMnemonicsToNextTabStops); until
    // then an SS_NOPREFIX text shows every '&' as it stands.
    const bool keepsAmpersands = (c.style & SS_NOPREFIX) || MnemonicGoesToNextTabStop(c);
    CStatic(l).SetWindowText(keepsAmpersands ? c.text : WithoutMnemonic(c.text));
    l->setGeometry(r);
    return l;
}

}  // namespace

const qm::detail::ControlClass qm::detail::kStaticClass{&BuildStatic, &Wrap<CStatic>};

namespace qm::detail {
void LinkMnemonicsToNextTabStops(const std::vector<Control>& controls,
                                 const std::vector<ControlTemplate>& templates) {
    std::vector<QLabel*> waiting;
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        if (c.kind == ControlKind::Static && MnemonicGoesToNextTabStop(templates[i])) {
            waiting.push_back(static_cast<QLabel*>(c.widget));
        } else if ((c.style & WS_TABSTOP) && c.widget->focusPolicy() != Qt::NoFocus) {
            for (QLabel* l : waiting) l->setBuddy(c.widget);
            waiting.clear();
        }
    }
    // no tab stop follows: the mnemonic has nowhere to go, so the text shows without it
    for (QLabel* l : waiting) CStatic(l).SetWindowText(WithoutMnemonic(CStatic(l).GetWindowText().Bytes()));
}
}  // namespace qm::detail

QString CStatic::WidgetText() const {
    auto* l = qobject_cast<const QLabel*>(m_wnd.data());
    return l ? l->text() : CWnd::WidgetText();
}

void CStatic::ShowWidgetText(const QString& text) {
    if (auto* l = qobject_cast<QLabel*>(m_wnd.data())) l->setText(text);
    else CWnd::ShowWidgetText(text);
}
