#include "platform/ListModel.h"

#include "platform/CString.h"
#include "platform/WinDefs.h"

#include <QMetaObject>

#include <algorithm>
#include <cstring>

namespace qm {
namespace {

void PutVarint(std::string& out, std::size_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

std::size_t GetVarint(const char*& p) {
    std::size_t v = 0;
    int shift = 0;
    for (;;) {
        const auto b = static_cast<unsigned char>(*p++);
        v |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
        shift += 7;
    }
}

}  // namespace

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ListModel::setOwnerData(CellSource source) {
    deleteAll();
    m_source = std::move(source);
}

void ListModel::setItemCount(int count) {
    if (!ownerData()) return;
    m_itemCount = std::max(count, 0);
    touchRows();
}

void ListModel::schedule() {
    if (m_scheduled) return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, [this] { publish(); }, Qt::QueuedConnection);
}

void ListModel::touchRows() {
    m_dirtyRows = true;
    schedule();
}

void ListModel::touchTexts() {
    m_dirtyTexts = true;
    schedule();
}

void ListModel::publish() {
    m_scheduled = false;
    if (m_dirtyRows) {
        beginResetModel();
        m_published = rows();
        m_dirtyRows = m_dirtyTexts = false;
        endResetModel();
    } else if (m_dirtyTexts) {
        m_dirtyTexts = false;
        if (m_published > 0 && columns() > 0)
            emit dataChanged(index(0, 0), index(m_published - 1, columns() - 1), {Qt::DisplayRole});
    }
}

void ListModel::readRecord(std::size_t row, std::vector<std::string_view>* cells) const {
    cells->clear();
    const char* p = m_arena.data() + m_rows[row];
    for (int c = 0; c < columns(); ++c) {
        const std::size_t n = GetVarint(p);
        cells->emplace_back(p, n);
        p += n;
    }
}

void ListModel::compactIfWasteful() {
    if (m_wasteBytes < (1u << 20) || m_wasteBytes < m_arena.size() / 2) return;
    std::string fresh;
    fresh.reserve(m_arena.size() - m_wasteBytes);
    std::vector<std::string_view> cells;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        readRecord(r, &cells);
        const std::uint64_t at = fresh.size();
        for (auto c : cells) {
            PutVarint(fresh, c.size());
            fresh.append(c);
        }
        m_rows[r] = at;
    }
    m_arena.swap(fresh);
    m_tailRow = m_rows.empty() ? SIZE_MAX : m_rows.size() - 1;
    m_tailFilled = columns();
    m_wasteBytes = 0;
}

int ListModel::insertColumn(int col, std::string_view heading, int format) {
    if (col < 0) return -1;
    if (col > columns()) col = columns();
    if (!m_rows.empty()) {
        // every row gains an empty cell: rebuild the arena (rare: columns come first)
        std::string fresh;
        std::vector<std::string_view> cells;
        for (std::size_t r = 0; r < m_rows.size(); ++r) {
            readRecord(r, &cells);
            const std::uint64_t at = fresh.size();
            for (int c = 0; c <= static_cast<int>(cells.size()); ++c) {
                if (c == col) PutVarint(fresh, 0);
                if (c < static_cast<int>(cells.size())) {
                    PutVarint(fresh, cells[static_cast<size_t>(c)].size());
                    fresh.append(cells[static_cast<size_t>(c)]);
                }
            }
            m_rows[r] = at;
        }
        m_arena.swap(fresh);
        m_tailRow = m_rows.size() - 1;
        m_tailFilled = columns() + 1;
        m_wasteBytes = 0;
    }
    beginInsertColumns({}, col, col);
    m_headings.insert(m_headings.begin() + col, std::string(heading));
    m_formats.insert(m_formats.begin() + col, format);
    endInsertColumns();
    return col;
}

int ListModel::insertRow(int row, std::string_view firstText) {
    if (columns() == 0) return -1;
    if (row < 0) row = 0;
    if (row > rows()) row = rows();
    if (ownerData()) {
        // the owner knows the texts; the list only grows
        ++m_itemCount;
        touchRows();
        return row;
    }
    const auto r = static_cast<std::size_t>(row);
    if (r == m_rows.size()) {
        m_rows.push_back(0);
    } else {
        m_rows.insert(m_rows.begin() + row, 0);
        if (m_tailRow != SIZE_MAX && m_tailRow >= r) ++m_tailRow;
    }
    // a new record at the end of the arena
    m_tailRow = SIZE_MAX;
    m_rows[r] = m_arena.size();
    PutVarint(m_arena, firstText.size());
    m_arena.append(firstText);
    m_arena.append(static_cast<size_t>(columns() - 1), '\0');
    m_tailRow = r;
    m_tailFilled = 1;
    touchRows();
    return row;
}

void ListModel::deleteAll() {
    m_itemCount = 0;
    m_rows.clear();      // keeps capacity: the next rebuild needs no reallocation
    m_arena.clear();
    m_tailRow = SIZE_MAX;
    m_tailFilled = columns();
    m_wasteBytes = 0;
    touchRows();
}

bool ListModel::setText(int row, int col, std::string_view text) {
    if (ownerData() || row < 0 || row >= rows() || col < 0 || col >= columns()) return false;
    const auto r = static_cast<std::size_t>(row);
    // text may point into the arena, which may move: take a copy then
    if (!m_arena.empty() && text.data() >= m_arena.data() && text.data() < m_arena.data() + m_arena.size()) {
        m_scratchText.assign(text);
        text = m_scratchText;
    }
    const auto emptyAfter = static_cast<std::size_t>(columns() - col);
    if (r == m_tailRow && col == m_tailFilled && text.size() < 0x80 && m_arena.size() >= emptyAfter) {
        // A new row filled column by column: the cells from col on are still empty
        // (one zero byte each) at the end of the arena, so write this cell in place.
        // Growing fills with zero bytes, and the bytes from `at` on are empty cells already.
        const std::size_t at = m_arena.size() - emptyAfter;
        m_arena.resize(at + 1 + text.size() + emptyAfter - 1);
        m_arena[at] = static_cast<char>(text.size());
        std::memcpy(m_arena.data() + at + 1, text.data(), text.size());
        ++m_tailFilled;
        if (row < m_published) touchTexts();
        return true;
    }
    m_tailFilled = columns();
    const std::size_t recStart = m_rows[r];
    const char* base = m_arena.data();
    const char* p = base + recStart;
    std::size_t cellStart = 0;
    for (int c = 0; c < columns(); ++c) {
        if (c == col) cellStart = static_cast<std::size_t>(p - base);
        const std::size_t n = GetVarint(p);
        p += n;
    }
    const std::size_t recEnd = static_cast<std::size_t>(p - base);
    const std::size_t cellEnd = [&] {
        const char* q = base + cellStart;
        const std::size_t n = GetVarint(q);
        return static_cast<std::size_t>(q - base) + n;
    }();
    if (r == m_tailRow && recEnd == m_arena.size()) {
        // the record ends the arena: rewrite its tail in place
        m_scratchBytes.assign(m_arena, cellEnd, recEnd - cellEnd);
        m_arena.resize(cellStart);
        PutVarint(m_arena, text.size());
        m_arena.append(text);
        m_arena.append(m_scratchBytes);
    } else {
        m_scratchBytes.assign(m_arena, recStart, cellStart - recStart);
        PutVarint(m_scratchBytes, text.size());
        m_scratchBytes.append(text);
        m_scratchBytes.append(m_arena, cellEnd, recEnd - cellEnd);
        m_wasteBytes += recEnd - recStart;
        m_rows[r] = m_arena.size();
        m_arena.append(m_scratchBytes);
        m_tailRow = r;
    }
    compactIfWasteful();
    if (row < m_published) touchTexts();
    return true;
}

std::string_view ListModel::text(int row, int col) const {
    if (row < 0 || row >= rows() || col < 0 || col >= columns()) return {};
    if (ownerData()) {
        m_cellBuffer.clear();
        return m_source(row, col, m_cellBuffer);
    }
    const char* p = m_arena.data() + m_rows[static_cast<size_t>(row)];
    for (int c = 0;; ++c) {
        const std::size_t n = GetVarint(p);
        if (c == col) return std::string_view(p, n);
        p += n;
    }
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_published;
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns();
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows() || index.column() >= columns()) return {};
    if (role == Qt::DisplayRole) return BytesToDisplay(text(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole) {
        const int f = m_formats[static_cast<size_t>(index.column())];
        Qt::Alignment a = Qt::AlignVCenter;
        a |= (f & 3) == LVCFMT_RIGHT ? Qt::AlignRight : (f & 3) == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(a);
    }
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= columns()) return {};
    if (role == Qt::DisplayRole) return BytesToDisplay(m_headings[static_cast<size_t>(section)]);
    if (role == Qt::TextAlignmentRole) {
        const int f = m_formats[static_cast<size_t>(section)];
        Qt::Alignment a = Qt::AlignVCenter;
        a |= (f & 3) == LVCFMT_RIGHT ? Qt::AlignRight : (f & 3) == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(a);
    }
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace qm
