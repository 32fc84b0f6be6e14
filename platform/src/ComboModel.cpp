/*
 * Holds a combo box's items and gathers a program's changes, so that the box learns of them in one
 * model reset. The first change calls touch(), which takes the selection over from the box and
 * queues publish() for the event loop. Until that runs, count() and item() give the new state,
 * while rowCount() still gives the box the old one.
 */
#include "platform/ComboModel.h"

#include "platform/CString.h"

#include <QComboBox>
#include <QMetaObject>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace qm {

ComboModel::ComboModel(QComboBox* box, ItemSource source) : QAbstractListModel(box), m_box(box), m_source(std::move(source)) {}

// Use the view before the next call or change: owner texts share one buffer, and stored ones move
// when the arena grows.
std::string_view ComboModel::item(int i) const
{
    if (i < 0 || i >= count())
        return {};
    if (ownerData())
        return m_source(i, m_textBuffer);
    const char* p = m_arena.data() + m_items[static_cast<size_t>(i)];
    return std::string_view(p, std::strlen(p));
}

// Call it before setting m_cur, which the first call of a batch overwrites with the box's index.
void ComboModel::touch()
{
    if (!m_dirty) {
        m_cur = m_box->currentIndex();
        if (m_cur >= m_published)
            m_cur = -1;
        m_dirty = true;
    }
    if (!m_scheduled) {
        m_scheduled = true;
        QMetaObject::invokeMethod(
            this, [this] { publish(); }, Qt::QueuedConnection);
    }
}

void ComboModel::publish()
{
    m_scheduled = false;
    if (!m_dirty)
        return;
    const QSignalBlocker block(m_box);  // A program's change of the box sends nothing.
    beginResetModel();
    m_published = count();
    endResetModel();
    // Cleared only after the reset, so a selection asked for meanwhile comes from m_cur, not from
    // the box.
    m_dirty = false;
    m_box->setCurrentIndex(m_cur < count() ? m_cur : -1);
}

int ComboModel::add(std::string_view text)
{
    if (ownerData())
        return -1;
    // The text is kept without its zero bytes, because an item is a C string.
    const void* zero = std::memchr(text.data(), 0, text.size());
    const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()) : text.size();
    // Leaves room for the closing zero: with 10 bytes left, a text of 9 fits and one of 10 is
    // refused.
    if (n >= std::numeric_limits<std::uint32_t>::max() - m_arena.size())
        return -1;
    touch();
    m_items.push_back(static_cast<std::uint32_t>(m_arena.size()));
    m_arena.append(text.data(), n);
    m_arena.push_back('\0');
    return count() - 1;
}

void ComboModel::setItemCount(int count)
{
    if (!ownerData())
        return;
    touch();
    m_cur = -1;
    m_itemCount = std::max(0, count);
}

void ComboModel::clear()
{
    if (count() == 0 && m_arena.capacity() == 0) {
        setSelection(-1);
        return;
    }
    touch();
    m_cur = -1;
    m_itemCount = 0;
    // Swapping gives the memory back, which clear() on the containers would keep.
    std::vector<std::uint32_t>().swap(m_items);
    std::string().swap(m_arena);
}

void ComboModel::reserve(std::size_t items, std::size_t bytes)
{
    m_items.reserve(m_items.size() + items);
    m_arena.reserve(m_arena.size() + bytes);
}

int ComboModel::currentSelection() const
{
    if (m_dirty)
        return m_cur;
    return m_box->currentIndex();
}

bool ComboModel::setSelection(int i)
{
    const bool ok = i >= 0 && i < count();
    if (!ok)
        i = -1;
    // During a batch the index may be of an item the box does not know yet, so it waits for
    // publish().
    if (m_dirty) {
        m_cur = i;
    } else {
        const QSignalBlocker block(m_box);
        m_box->setCurrentIndex(i);
    }
    return ok;
}

int ComboModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_published;
}

QVariant ComboModel::data(const QModelIndex& index, int role) const
{
    // The box may still ask for rows removed since the last publish().
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return BytesToDisplay(item(index.row()));
    return {};
}

}  // namespace qm
