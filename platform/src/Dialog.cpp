#include "platform/Dialog.h"

#include "DialogWindow.h"
#include "platform/App.h"
#include "platform/ComboBox.h"
#include "platform/ComboModel.h"
#include "platform/Controls.h"
#include "platform/Icon.h"
#include "platform/ListCtrl.h"
#include "platform/ListModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <cmath>
#include <stdexcept>

namespace qm {

namespace {
// Windows' MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    const long long q = p >= 0 ? (p + c / 2) / c : (p - c / 2) / c;
    return static_cast<int>(q);
}

// "A&dd" keeps its '&' for Qt (same syntax); the text of a static is the same string.
bool HasMnemonic(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] != '&') return true;
            ++i;
        }
    }
    return false;
}
}  // namespace

int DialogUnits::toPixelsX(int dlu) const { return MulDiv(dlu, baseX, 4); }
int DialogUnits::toPixelsY(int dlu) const { return MulDiv(dlu, baseY, 8); }

DialogUnits DialogUnitsForFont(const QFont& font) {
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits u;
    u.baseX = (width / 26 + 1) / 2;
    u.baseY = fm.height();
    return u;
}

QFont DialogFont(int pointSize) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (pointSize > 0) f.setPointSize(pointSize);
    return f;
}

}  // namespace qm

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
    if (const qm::DialogTemplate* t = qm::FindDialogTemplate(nIDTemplate)) {
        m_template = *t;
        m_haveTemplate = true;
    }
}

CDialog::CDialog(const qm::DialogTemplate& tpl, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), m_template(tpl), m_haveTemplate(true) {}

CDialog::~CDialog() { DestroyDialogWindow(); }

qm::DialogWindow* CDialog::Window() const { return m_window.data(); }

QWidget* CDialog::FindOwner(CWnd* pParentWnd) const {
    if (pParentWnd && pParentWnd->GetSafeHwnd()) return pParentWnd->GetSafeHwnd()->window();
    if (CWinApp* app = AfxGetApp()) {
        if (app->m_pMainWnd && app->m_pMainWnd != this && app->m_pMainWnd->GetSafeHwnd() &&
            app->m_pMainWnd->GetSafeHwnd()->isVisible())
            return app->m_pMainWnd->GetSafeHwnd()->window();
    }
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return nullptr;
}

bool CDialog::BuildWindow(CWnd* pParentWnd) {
    if (!m_haveTemplate) return false;
    DestroyDialogWindow();
    using qm::ControlKind;
    const qm::DialogTemplate& t = m_template;

    auto* w = new qm::DialogWindow(this, FindOwner(pParentWnd));
    m_window = w;
    m_wnd = w;
    const QFont font = qm::DialogFont(t.pointSize);
    w->setFont(font);
    m_units = qm::DialogUnitsForFont(font);

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (t.style & WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (t.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((t.style & WS_SYSMENU) && (t.style & WS_MINIMIZEBOX)) flags |= Qt::WindowMinimizeButtonHint;
    w->setWindowFlags(flags);
    w->setFixedSize(m_units.toPixelsX(t.cx), m_units.toPixelsY(t.cy));
    w->setSizeGripEnabled(false);
    qm::SetWidgetText(w, t.caption);

    QWidget* previousFocusable = nullptr;
    std::vector<QLabel*> pendingBuddies;  // statics whose mnemonic goes to the next tab stop
    for (const qm::ControlTemplate& c : t.controls) {
        const QRect r(m_units.toPixelsX(c.x), m_units.toPixelsY(c.y), m_units.toPixelsX(c.cx),
                      m_units.toPixelsY(c.cy));
        const bool tabStop = (c.style & WS_TABSTOP) != 0;
        QWidget* widget = nullptr;
        const int id = c.id;
        switch (c.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* b = new QPushButton(w);
            qm::SetWidgetText(b, c.text);
            b->setAutoDefault(true);
            if (c.kind == ControlKind::DefPushButton || (c.style & BS_DEFPUSHBUTTON)) b->setDefault(true);
            b->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            QObject::connect(b, &QPushButton::clicked, w, [w, id, b] {
                if (CDialog* d = w->dialog())
                    d->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED),
                                   reinterpret_cast<LPARAM>(b));
            });
            widget = b;
            break;
        }
        case ControlKind::Edit: {
            auto* e = new QLineEdit(w);
            e->setFrame((c.style & WS_BORDER) != 0);
            e->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            e->setContextMenuPolicy(Qt::DefaultContextMenu);
            qm::SetWidgetText(e, c.text);
            QObject::connect(e, &QLineEdit::textChanged, w, [w, id, e] {
                if (CDialog* d = w->dialog())
                    d->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), EN_CHANGE),
                                   reinterpret_cast<LPARAM>(e));
            });
            widget = e;
            break;
        }
        case ControlKind::Static: {
            auto* l = new QLabel(w);
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            l->setFocusPolicy(Qt::NoFocus);
            if ((c.style & SS_NOPREFIX) || !qm::HasMnemonic(c.text)) {
                // shown as it stands: an '&' is an ampersand
                qm::SetWidgetText(l, c.text);
                if (!(c.style & SS_NOPREFIX) && c.text.find('&') != std::string::npos) {
                    // "&&" is one ampersand
                    std::string shown;
                    for (size_t i = 0; i < c.text.size(); ++i) {
                        shown += c.text[i];
                        if (c.text[i] == '&' && i + 1 < c.text.size() && c.text[i + 1] == '&') ++i;
                    }
                    qm::SetWidgetText(l, shown);
                }
            } else {
                qm::SetWidgetText(l, c.text);
                pendingBuddies.push_back(l);
            }
            widget = l;
            break;
        }
        case ControlKind::Icon: {
            auto* l = new QLabel(w);
            l->setFocusPolicy(Qt::NoFocus);
            if (HICON h = AfxLoadIcon(c.resource)) {
                const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
                l->setPixmap(h->icon.pixmap(cx, cy));
                l->setProperty("_qm_icon", QVariant::fromValue(static_cast<void*>(h)));
            }
            widget = l;
            break;
        }
        case ControlKind::ComboDropDownList: {
            auto* box = new QComboBox(w);
            box->setEditable(false);
            auto* model = new qm::ComboModel(box);
            box->setModel(model);
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(1);
            if (auto* lv = qobject_cast<QListView*>(box->view())) lv->setUniformItemSizes(true);
            box->setCurrentIndex(-1);
            box->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            QObject::connect(box, &QComboBox::activated, w, [w, id, box](int) {
                if (CDialog* d = w->dialog())
                    d->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), CBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(box));
            });
            widget = box;
            break;
        }
        case ControlKind::ListViewReport: {
            auto* lv = new qm::ListView(w);
            lv->setFrameShape((c.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
            lv->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            widget = lv;
            break;
        }
        }
        widget->setObjectName(QStringLiteral("qm_control_%1").arg(id));
        if (c.kind == ControlKind::ComboDropDownList) {
            // the template's height includes the dropped-down list
            auto* box = static_cast<QComboBox*>(widget);
            const int closed = box->sizeHint().height();
            const int item = QFontMetrics(font).height() + 2;
            box->setMaxVisibleItems(std::max(1, (r.height() - closed) / std::max(1, item)));
            widget->setGeometry(r.x(), r.y(), r.width(), closed);
        } else if (c.kind == ControlKind::Icon) {
            widget->setGeometry(r.x(), r.y(), GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
        } else {
            widget->setGeometry(r);
        }
        if (c.style & WS_DISABLED) widget->setEnabled(false);
        w->controls.push_back({id, c.kind, c.style, widget});

        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previousFocusable) QWidget::setTabOrder(previousFocusable, widget);
            previousFocusable = widget;
            if (tabStop) {
                for (QLabel* l : pendingBuddies) l->setBuddy(widget);
                pendingBuddies.clear();
            }
        }
    }
    for (QLabel* l : pendingBuddies) {
        // no tab stop follows: the mnemonic has nowhere to go, so show the text without it
        QString shown;
        const QString text = l->text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'&') {
                if (i + 1 < text.size() && text[i + 1] == u'&') shown += u'&';
                ++i;
                if (i < text.size() && text[i] != u'&') shown += text[i];
                continue;
            }
            shown += text[i];
        }
        l->setText(shown);
    }
    return true;
}

void CDialog::DestroyDialogWindow() {
    m_wrappers.clear();
    if (m_window) {
        qm::DialogWindow* w = m_window.data();
        w->detach();
        w->allowClose();
        m_window = nullptr;
        delete w;
    }
    m_wnd = nullptr;
}

void CDialog::RunInitDialog() {
    const BOOL focusDefault = OnInitDialog();
    if (focusDefault && m_window && !m_ended) {
        for (const auto& c : m_window->controls) {
            if ((c.style & WS_TABSTOP) && c.widget->isEnabled() && !c.widget->isHidden()) {
                c.widget->setFocus(Qt::TabFocusReason);
                if (auto* e = qobject_cast<QLineEdit*>(c.widget)) e->selectAll();
                break;
            }
        }
    }
}

INT_PTR CDialog::DoModal() {
    m_ended = false;
    m_nModalResult = -1;
    if (!BuildWindow(m_pParentWnd)) return -1;
    RunInitDialog();
    if (!m_ended && m_window) {
        m_inModalLoop = true;
        m_window->setWindowModality(Qt::ApplicationModal);
        m_window->exec();
        m_inModalLoop = false;
    }
    const int result = m_nModalResult;
    DestroyDialogWindow();
    return result;
}

BOOL CDialog::Create(CWnd* pParentWnd) {
    m_ended = false;
    m_nModalResult = -1;
    if (!BuildWindow(pParentWnd ? pParentWnd : m_pParentWnd)) return FALSE;
    RunInitDialog();
    if (!m_ended && m_window && (m_template.style & WS_VISIBLE)) m_window->show();
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_ended = true;
    if (!m_window) return;
    m_window->allowClose();
    if (m_inModalLoop) m_window->done(nResult);
    else m_window->hide();
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const qm::DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnPaint() { CWnd::OnPaint(); }

void CDialog::MapDialogRect(LPRECT r) const {
    if (!r) return;
    r->left = m_units.toPixelsX(r->left);
    r->right = m_units.toPixelsX(r->right);
    r->top = m_units.toPixelsY(r->top);
    r->bottom = m_units.toPixelsY(r->bottom);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (!pWndCtrl || !pWndCtrl->GetSafeHwnd()) return;
    QWidget* w = pWndCtrl->GetSafeHwnd();
    w->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
}

void CDialog::NextDlgCtrl() const {
    if (!m_window) return;
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(m_window->focusWidget() ? m_window->focusWidget() : m_window.data(), &ev);
}

void CDialog::PrevDlgCtrl() const {
    if (!m_window) return;
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(m_window->focusWidget() ? m_window->focusWidget() : m_window.data(), &ev);
}

QWidget* CDialog::ControlWidget(int nID) const {
    if (!m_window) return nullptr;
    for (const auto& c : m_window->controls)
        if (c.id == nID) return c.widget;
    return nullptr;
}

CWnd* CDialog::ControlWrapper(int nID) const {
    if (!m_window) return nullptr;
    auto it = m_wrappers.find(nID);
    if (it != m_wrappers.end() && it->second->GetSafeHwnd()) return it->second.get();
    for (const auto& c : m_window->controls) {
        if (c.id != nID) continue;
        std::unique_ptr<CWnd> wrapper;
        switch (c.kind) {
        case qm::ControlKind::PushButton:
        case qm::ControlKind::DefPushButton: wrapper = std::make_unique<CButton>(c.widget); break;
        case qm::ControlKind::Edit: wrapper = std::make_unique<CEdit>(c.widget); break;
        case qm::ControlKind::Static:
        case qm::ControlKind::Icon: wrapper = std::make_unique<CStatic>(c.widget); break;
        case qm::ControlKind::ComboDropDownList: wrapper = std::make_unique<CComboBox>(c.widget); break;
        case qm::ControlKind::ListViewReport: wrapper = std::make_unique<CListCtrl>(c.widget); break;
        }
        CWnd* raw = wrapper.get();
        const_cast<CDialog*>(this)->m_wrappers[nID] = std::move(wrapper);
        return raw;
    }
    return nullptr;
}

void CDialog::ShowSystemMenu(QPoint globalPos) {
    if (m_window) m_window->showSystemMenu(globalPos);
}
