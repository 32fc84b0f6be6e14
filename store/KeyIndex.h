#pragma once

#include "IndexFields.h"
#include "NumberedKeys.h"
#include "PositionList.h"
#include "RecordArray.h"
#include "RosterChange.h"
#include "SortedPositions.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

// These limits choose the layout an index takes: a field of at most this many distinct keys is
// kept as a number for each record (see KeyIndex), one of more as sorted positions.
struct IndexLayout {
    std::size_t mostNumberedKeys = 4096;
};

// An index maps each distinct key of one field to the ascending positions of the records that
// hold it. A key's value is read from the first record that holds it (so that 0.0 and -0.0, or
// two NaNs, show as the first of them does), and no copy of a key is kept. There are two
// layouts, chosen by the number of distinct keys:
//  - With few keys (NumberedKeys), each record has a small number, packed at the width the
//    keys need, and the keys' numbers are kept in key order; a lookup reads all the numbers.
//  - With many keys (SortedPositions), every position is kept, sorted by key and then
//    position; a lookup is a search.
// A change that brings more keys than the numbers keep moves the index to sorted positions.
//
// An index reads the records it was made for, all its life, and its positions always
// name records: the records change only as Follow tells it, once the records show the
// change. A change keeps it as a fresh build from the records would make it, moving only
// what lies behind the change.
template <class Field> class KeyIndex {
public:
    using Key = typename Field::Key;
    using Order = typename Field::Order;
    using Layout = std::variant<NumberedKeys<Field>, SortedPositions<Field>>;

    explicit KeyIndex(const RecordArray& records, Field field = {}, IndexLayout layout = {})
        : m_keys{&records, field}, m_choice(layout), m_layout(NumberedKeys<Field>(layout.mostNumberedKeys))
    {
    }
    // When assigned, an index takes the other's entries and layout choice and keeps reading its
    // own records, which must be a copy of the other's. There is no copy that would read
    // another's records.
    KeyIndex(const KeyIndex&) = delete;
    KeyIndex& operator=(const KeyIndex& other)
    {
        m_keys.field = other.m_keys.field;
        m_choice = other.m_choice;
        m_layout = other.m_layout;
        return *this;
    }
    // Hands the entries over (to be freed elsewhere) and is left empty.
    Layout Release() { return std::exchange(m_layout, NumberedKeys<Field>(m_choice.mostNumberedKeys)); }
    // Takes back entries that Release handed over, which must describe the records as they are now.
    void Adopt(Layout entries) { m_layout = std::move(entries); }

    void Build();
    // Does the same on scratch space the size of the roster, which builds of several indexes
    // one after another can share.
    void Build(std::vector<uint16_t>& scratch);
    void Clear() { m_layout = NumberedKeys<Field>(m_choice.mostNumberedKeys); }

    std::size_t size() const
    {
        return std::visit([](const auto& layout) { return layout.size(); }, m_layout);
    }
    bool empty() const { return size() == 0; }

    // An entry is one key, as a walk in key order meets it.
    struct Entry {
        Key key;
        const KeyIndex* index;
        std::size_t at;
        PositionList Positions() const
        {
            return std::visit([this](const auto& layout) { return layout.PositionsAt(at); }, index->m_layout);
        }
    };
    class Iterator {
    public:
        Iterator(const KeyIndex* index, std::size_t at) : m_index(index), m_at(at)
        {
            if (at != index->End())
                m_key = index->KeyAt(at);
        }
        Entry operator*() const { return {m_key, m_index, m_at}; }
        Iterator& operator++()
        {
            m_at = m_index->Next(m_at);
            if (m_at != m_index->End())
                m_key = m_index->KeyAt(m_at);
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_at == other.m_at; }

    private:
        const KeyIndex* m_index;
        std::size_t m_at;
        Key m_key{};
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, End()}; }

    // Returns, for each key in key order, the position of the first record that holds it (which
    // its value is read from), without reading the records.
    std::vector<int32_t> Firsts() const
    {
        return std::visit([](const auto& layout) { return layout.Firsts(); }, m_layout);
    }

    PositionList Lookup(const Key& key) const
    {
        return std::visit([&](const auto& layout) { return layout.Lookup(m_keys, OrderOf(key)); }, m_layout);
    }
    // Returns the positions, ascending, of every key for which keep(key) holds.
    template <class Keep> PositionList LookupWhere(Keep keep) const
    {
        return std::visit([&](const auto& layout) { return layout.LookupWhere(m_keys, keep); }, m_layout);
    }

    // Brings the index up to date with a change the records show now.
    void Follow(const RosterChange& change);
    // Asserts the layout's invariants against the records, in a debug build.
    void CheckInvariants() const
    {
        std::visit([this](const auto& layout) { layout.CheckInvariants(m_keys); }, m_layout);
    }

    static Order OrderOf(const Key& key) { return Field::OrderOf(key); }

private:
    // The layout in use answers these cursors: one a key, in key order.
    std::size_t End() const
    {
        return std::visit([](const auto& layout) { return layout.End(); }, m_layout);
    }
    Key KeyAt(std::size_t at) const
    {
        return std::visit([&](const auto& layout) { return layout.KeyAt(m_keys, at); }, m_layout);
    }
    std::size_t Next(std::size_t at) const
    {
        return std::visit([&](const auto& layout) { return layout.Next(m_keys, at); }, m_layout);
    }
    // Makes change (which returns whether the layout could take it) to the layout in use;
    // one that brings more keys than the numbers keep is made by a build in sorted positions.
    template <class Change> void Apply(Change change);
    void BuildSorted();
    // The layouts take a change of one record in these steps.
    void Replaced(int32_t position, const StudentRecord& old);
    void Erased(int32_t position, const StudentRecord& old);

    RecordKeys<Field> m_keys;
    IndexLayout m_choice;
    Layout m_layout;
};

using AgeIndex = KeyIndex<AgeField>;
using GpaIndex = KeyIndex<GpaField>;
using TextIndex = KeyIndex<TextField>;
