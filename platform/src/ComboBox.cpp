/*
 * Builds the Qt widget for a dialog template's combo box and carries out the CComboBox calls on
 * it. BuildComboBox joins a DropDownList to a ComboModel; the CComboBox methods reach that model
 * through Model() and turn its answers into codes such as CB_ERR. Texts are stored in the model
 * or, with CBS_OWNERDATA, asked of the dialog by a notification whenever one is needed. Only a
 * user's pick is sent back to the dialog, as CBN_SELCHANGE.
 */
#include "platform/ComboBox.h"

#include "ControlClass.h"
#include "DropDownAccessible.h"
#include "DropDownView.h"
#include "platform/ComboModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QProxyStyle>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace qm {
namespace {
// Styles such as Fusion open a drop-down list as a menu as tall as the screen, after
// measuring every item: a million items froze the window for seconds.
class ScrollingDropDownStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* ret) const override
    {
        // Zero also makes QComboBox heed maxVisibleItems, which showPopup sets: a box that opens
        // as a menu ignores it.
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

// A drop-down list's box opens its list below it, as many items high as the template's dropped-down
// height holds, with a scroll bar for the rest.
class DropDownList final : public QComboBox {
public:
    explicit DropDownList(QWidget* parent);
    void setListHeight(int pixels) { m_listHeight = pixels; }  // The height is below the closed box.
    void showPopup() override;

private:
    int m_listHeight = 0;
};

QStyle* DropDownStyle()
{
    // One style serves every box, since setStyle takes no ownership. The application deletes it as
    // its parent, and the QPointer then turns null, so a later application object gets a new one.
    static QPointer<QStyle> style;
    if (!style) {
        style = new ScrollingDropDownStyle;
        style->setParent(qApp);
    }
    return style;
}

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent)
{
    setStyle(DropDownStyle());
    detail::InstallDropDownAccessible();
}

void DropDownList::showPopup()
{
    // Every item is as high as the first, so one measurement tells how many fit.
    const int row = count() > 0 ? view()->sizeHintForRow(0) : 0;
    // An empty list gives no row height to divide by and keeps the former limit. A list height
    // below one row still shows one item.
    if (row > 0)
        setMaxVisibleItems(std::max(1, m_listHeight / row));
    QComboBox::showPopup();
}
}  // namespace
}  // namespace qm

namespace {
// Folds only the ASCII letters; other bytes must match exactly. An empty prefix matches every
// text.
bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (prefix.size() > s.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// Returns the dialog's text for an item of an owner-data box (CBEN_GETDISPINFOA).
std::string_view OwnersItemText(QComboBox* box, unsigned id, int item, std::string& buffer)
{
    char text[264] = {};
    NMCOMBOBOXEXA info;
    info.hdr.hwndFrom = box;
    info.hdr.idFrom = id;
    info.hdr.code = CBEN_GETDISPINFOA;
    info.ceItem.mask = CBEIF_TEXT;
    info.ceItem.iItem = item;
    info.ceItem.pszText = text;
    info.ceItem.cchTextMax = static_cast<int>(sizeof text);
    // The handler may fill the array or point pszText at text of its own, so both are handed on
    // once it has run.
    qm::detail::NotifyOwner(box, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&info));
    return qm::detail::OwnersText(info.ceItem.pszText, text, sizeof text, buffer);
}

QWidget* BuildComboBox(QWidget* window, const qm::ControlTemplate& c, const QRect& r)
{
    auto* box = new qm::DropDownList(window);
    box->setEditable(false);
    const auto id = static_cast<unsigned>(c.id);
    qm::ComboModel::ItemSource owners;
    // Without the style the source stays empty, and the model stores the strings it is given.
    if (c.style & CBS_OWNERDATA)
        owners = [box, id](int item, std::string& buffer) { return OwnersItemText(box, id, item, buffer); };
    box->setModel(new qm::ComboModel(box, std::move(owners)));
    // The box's own delegate draws the items, in the list that needs no layout.
    QAbstractItemDelegate* drawItems = box->itemDelegate();
    // The delegate comes from the view that setView replaces; with the box as its parent it
    // outlives that view and can serve the new one.
    drawItems->setParent(box);
    box->setView(new qm::DropDownView);
    box->setItemDelegate(drawItems);
    // The size hint then comes from the minimum length of one character, not from measuring every
    // item.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(1);
    box->setCurrentIndex(-1);
    qm::detail::SetTabStop(box, c.style);
    // The template's height includes the dropped-down list.
    const int closed = box->sizeHint().height();
    // A template 120 high with a closed box of 24 leaves 96 for the list: six items of 16 in
    // showPopup.
    box->setListHeight(r.height() - closed);
    box->setGeometry(r.x(), r.y(), r.width(), closed);
    // The box follows activated, not currentIndexChanged, because only the user's pick is a selection change.
    QObject::connect(box, &QComboBox::activated, box, [box, id](int) {
        qm::detail::NotifyOwner(box, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
    });
    return box;
}

}  // namespace

const qm::detail::ControlClass qm::detail::kComboBoxClass{
    .build = &BuildComboBox, .wrap = &Wrap<CComboBox>, .namedByLabel = true};

// Keeps the result of the casts until the widget pointer changes, a change to null included. A
// model exchanged later on the same box would go unnoticed. Null if the widget is no combo box or
// has another kind of model.
qm::ComboModel* CComboBox::Model() const
{
    const QWidget* w = m_wnd.data();
    if (w != m_modelOf) {
        m_modelOf = w;
        auto* box = qobject_cast<QComboBox*>(m_wnd);
        m_model = box ? qobject_cast<qm::ComboModel*>(box->model()) : nullptr;
    }
    return m_model;
}

int CComboBox::GetCount() const
{
    auto* m = Model();
    return m ? m->count() : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    auto* m = Model();
    return m ? m->currentSelection() : CB_ERR;
}

// An index out of range, -1 included, removes the selection and returns CB_ERR, even where
// removing it was the aim.
int CComboBox::SetCurSel(int nSelect)
{
    auto* m = Model();
    if (!m)
        return CB_ERR;
    return m->setSelection(nSelect) ? nSelect : CB_ERR;
}

int CComboBox::AddString(LPCTSTR s)
{
    auto* m = Model();
    if (!m || m->ownerData())
        return CB_ERR;
    // A negative index here means the text no longer fits the model's 32-bit offsets, as
    // owner-data boxes were turned away above.
    const int i = m->add(s ? s : "");
    return i < 0 ? CB_ERRSPACE : i;
}

void CComboBox::ResetContent()
{
    if (auto* m = Model())
        m->clear();
}

int CComboBox::SetItemCount(int nItems)
{
    auto* m = Model();
    if (!m || !m->ownerData() || nItems < 0)
        return CB_ERR;
    m->setItemCount(nItems);
    return nItems;
}

// Reserves room beyond what is held and returns the item count that room is for: 200 items held
// and 1000 asked for give 1200. The model keeps a zero byte after each text, so nBytes has to
// count those too.
int CComboBox::InitStorage(int nItems, UINT nBytes)
{
    auto* m = Model();
    if (!m || nItems < 0)
        return CB_ERRSPACE;
    if (m->ownerData())
        return CB_ERR;
    try {
        m->reserve(static_cast<std::size_t>(nItems), nBytes);
    } catch (const std::bad_alloc&) {
        return CB_ERRSPACE;
    }
    return m->count() + nItems;
}

// Removes only the selection; the items stay, unlike with ResetContent.
void CComboBox::Clear()
{
    if (auto* m = Model())
        m->setSelection(-1);
}

void CComboBox::GetLBText(int nIndex, CString& r) const
{
    auto* m = Model();
    if (!m || nIndex < 0 || nIndex >= m->count()) {
        r.Empty();
        return;
    }
    r = CString(m->item(nIndex));
}

// Searches in a circle, the item at nStartAfter last: with 5 items and nStartAfter 3 it tries 4,
// 0, 1, 2, 3. An index out of range starts at item 0. In an owner-data box each item tried asks
// the dialog for its text.
int CComboBox::FindString(int nStartAfter, LPCTSTR s) const
{
    auto* m = Model();
    if (!m || m->count() == 0)
        return CB_ERR;
    const std::string_view prefix = s ? s : "";
    const int n = m->count();
    // After the last item start equals n, which the remainder below turns into 0.
    int start = (nStartAfter < 0 || nStartAfter >= n) ? 0 : nStartAfter + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (StartsWithNoCase(m->item(i), prefix))
            return i;
    }
    return CB_ERR;
}

// Without a match the selection stays as it was. A match sends no CBN_SELCHANGE, as the program
// made the choice.
int CComboBox::SelectString(int nStartAfter, LPCTSTR s)
{
    const int i = FindString(nStartAfter, s);
    if (i == CB_ERR)
        return CB_ERR;
    SetCurSel(i);
    return i;
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLEAR) {
        Clear();
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

QString CComboBox::WidgetText() const
{
    auto* box = qobject_cast<const QComboBox*>(m_wnd.data());
    return box ? box->currentText() : CWnd::WidgetText();
}
