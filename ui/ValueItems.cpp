/*
 * Holds a list of values in which each item is one int32_t: a record position, or the complement
 * of a place in m_texts. Text resolves either kind. Follow must hear of every change to the
 * records, in order, because it shifts the positions and, through Keep, turns items whose record
 * changed or went into texts of their own.
 */
#include "ValueItems.h"

#include <cstdint>
#include <utility>

// Swapping with an empty vector gives the memory back, which clear() would not do.
void ValueItems::Clear()
{
    std::vector<int32_t>().swap(m_items);
    std::vector<std::string>().swap(m_texts);
}

void ValueItems::ShowKeys(const TextIndex& index, TextField field)
{
    Clear();
    m_field = field;
    m_items = index.Firsts();
}

void ValueItems::AddText(std::string text)
{
    m_texts.push_back(std::move(text));
    // The first text, at place 0, is stored as -1 and the third as -3, so no text is mistaken for
    // position 0.
    m_items.push_back(~static_cast<int32_t>(m_texts.size() - 1));
}

std::string_view ValueItems::Text(std::size_t item) const
{
    // The first-letter keys read the items in turn, whose records lie all over the array.
    constexpr std::size_t kReadAhead = 16;
    // The item 16 places on is fetched early. Both ends of its field are touched, as the field may
    // lie across two cache lines.
    if (item + kReadAhead < m_items.size())
        if (const int32_t ahead = m_items[item + kReadAhead]; ahead >= 0 && static_cast<std::size_t>(ahead) < m_records->size()) {
            const char* field = static_cast<const char*>(m_field.In((*m_records)[static_cast<std::size_t>(ahead)]));
            __builtin_prefetch(field);
            __builtin_prefetch(field + kTextFieldSize - 1);
        }
    const int32_t at = m_items[item];
    if (IsText(at))
        return m_texts[static_cast<std::size_t>(~at)];
    // As the index reads a key, a position no record holds reads as the empty text.
    return static_cast<std::size_t>(at) < m_records->size() ? m_field.Of((*m_records)[static_cast<std::size_t>(at)])
                                                            : std::string_view();
}

void ValueItems::Follow(const RosterChange& change)
{
    using Kind = RosterChange::Kind;
    const std::size_t end = change.first + change.count;
    switch (change.kind) {
    case Kind::Appended: return;
    case Kind::Replaced: Keep(change, change.first, end); return;
    case Kind::Erased:
        // Keep comes first, so that only surviving records are left to shift. Erasing 3 records at
        // 10 turns item 12 into a text and item 15 into 12.
        Keep(change, change.first, end);
        for (int32_t& item : m_items)
            if (!IsText(item) && static_cast<std::size_t>(item) >= end)
                item -= static_cast<int32_t>(change.count);
        return;
    case Kind::Inserted:
        for (int32_t& item : m_items)
            if (!IsText(item) && static_cast<std::size_t>(item) >= change.first)
                item += static_cast<int32_t>(change.count);
        return;
    case Kind::Truncated:
        // With every record gone the key's values start afresh; a million names are not
        // copied only to be dropped.
        if (change.first == 0)
            Clear();
        else
            Keep(change, change.first, SIZE_MAX);
        return;
    case Kind::Reloaded: Keep(change, 0, SIZE_MAX); return;
    }
}

void ValueItems::Keep(const RosterChange& change, std::size_t from, std::size_t to)
{
    for (int32_t& item : m_items) {
        if (IsText(item) || static_cast<std::size_t>(item) < from || static_cast<std::size_t>(item) >= to)
            continue;
        // The old records are numbered from change.first: with first 10, item 12 reads old[2].
        const std::size_t at = static_cast<std::size_t>(item) - change.first;
        m_texts.emplace_back(at < change.old.size() ? m_field.Of(change.old[at]) : std::string_view());
        item = ~static_cast<int32_t>(m_texts.size() - 1);
    }
}
