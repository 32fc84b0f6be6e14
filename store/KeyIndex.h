#pragma once

#include "PackedIds.h"
#include "PositionList.h"
#include "RecordArray.h"
#include "StudentRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Ages in signed order.
struct AgeField {
    using Key = int32_t;
    using Order = uint64_t;
    int32_t Of(const StudentRecord& record) const { return record.nAge; }
    const void* In(const StudentRecord& record) const { return &record.nAge; }
    static uint64_t OrderOf(int32_t age) { return static_cast<uint32_t>(age) ^ 0x80000000u; }
};

// GPAs in numeric order; 0.0 and -0.0 are one key, and every NaN is one key that
// sorts after all numbers, so that bad bytes in a file cannot break the order.
struct GpaField {
    using Key = double;
    using Order = uint64_t;
    double Of(const StudentRecord& record) const { return record.dGPA; }
    const void* In(const StudentRecord& record) const { return &record.dGPA; }
    static uint64_t OrderOf(double value);
};

// Texts of one field in the order of their unsigned bytes, shorter prefix first;
// no case folding, no locale.
struct TextField {
    using Key = std::string_view;
    using Order = std::string_view;
    char (StudentRecord::*field)[kTextFieldSize];
    std::string_view Of(const StudentRecord& record) const { return FieldText(record.*field); }
    const void* In(const StudentRecord& record) const { return record.*field; }
    static std::string_view OrderOf(std::string_view text) { return text; }
};

// How many distinct keys an index keeps as a number per record (see KeyIndex); a field
// with more is kept as sorted positions. Tests lower it to reach the other layout.
struct IndexLayout {
    static inline std::size_t columnKeys = 4096;
};

// An index maps each distinct key of one field to the ascending positions of the records
// that hold it. A key's value is read from the first record that holds it (so that 0.0
// and -0.0, or two NaNs, show as the first of them does), and no copy of a key is kept.
// Two layouts, chosen by the number of distinct keys:
//  - few keys: a small number for each record, packed at the width the keys need, with
//    the keys' numbers in key order; a lookup reads all the numbers;
//  - many keys: every position, sorted by key and then position; a lookup is a search.
// The changes below keep it as a fresh build from the records would make it, moving only
// what lies behind a change. Each is told of the records as they are after the change.
template <class Field> class KeyIndex {
public:
    using Key = typename Field::Key;
    using Order = typename Field::Order;

    explicit KeyIndex(const RecordArray& records, Field field = {}) : m_records(&records), m_field(field) {}
    // A moved or copied index reads the records of the one it came from; assigned, it
    // takes the other's entries and keeps reading its own records.
    KeyIndex(const KeyIndex&) = default;
    KeyIndex(KeyIndex&&) = default;
    KeyIndex& operator=(const KeyIndex& other);

    void Build();
    // The same on scratch space the size of the roster, which builds of several indexes
    // one after another can share.
    void Build(std::vector<uint16_t>& scratch);
    void Clear();

    std::size_t size() const { return m_byKey ? m_groups : m_order.size(); }
    bool empty() const { return size() == 0; }

    // One key, as a walk in key order meets it.
    struct Entry {
        Key key;
        const KeyIndex* index;
        std::size_t at;
        PositionList Positions() const { return index->PositionsAt(at); }
    };
    class Iterator {
    public:
        Iterator(const KeyIndex* index, std::size_t at) : m_index(index), m_at(at)
        {
            if (at != index->end().m_at)
                m_key = index->KeyAtCursor(at);
        }
        Entry operator*() const { return {m_key, m_index, m_at}; }
        Iterator& operator++()
        {
            m_at = m_index->NextCursor(m_at, m_key);
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_at == other.m_at; }

    private:
        friend KeyIndex;
        Iterator(const KeyIndex* index, std::size_t at, std::nullptr_t) : m_index(index), m_at(at) {}

        const KeyIndex* m_index;
        std::size_t m_at;
        Key m_key{};
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, m_byKey ? m_positions.size() : m_order.size(), nullptr}; }

    PositionList Lookup(const Key& key) const;
    // The positions, ascending, of every key for which keep(key) holds.
    template <class Keep> PositionList LookupWhere(Keep keep) const;

    // Records from first on were added at the end.
    void Appended(std::size_t first);
    // The record at position, which held old, was changed in place.
    void Replaced(int32_t position, const StudentRecord& old);
    // The record at position, which held old, was taken out; those above moved down.
    void Erased(int32_t position, const StudentRecord& old);
    // A record was put in at position; those at and above it moved up.
    void Inserted(int32_t position);
    // The records beyond the end of the records were taken away.
    void Truncated();

    static Order OrderOf(const Key& key) { return Field::OrderOf(key); }

private:
    // A position no record holds (the records were changed behind the index's back)
    // reads as the empty key.
    Key KeyAt(int32_t position) const
    {
        return static_cast<std::size_t>(position) < m_records->size()
                   ? m_field.Of((*m_records)[static_cast<std::size_t>(position)])
                   : Key{};
    }
    Order OrderAt(int32_t position) const { return OrderOf(KeyAt(position)); }
    Key KeyAtCursor(std::size_t at) const;
    // The cursor of the next key, whose value it puts in key (which holds that of at).
    std::size_t NextCursor(std::size_t at, Key& key) const;
    PositionList PositionsAt(std::size_t at) const;

    // --- few keys: a number for each record ---
    bool BuildNumbered(std::vector<uint16_t>& scratch);
    std::optional<uint32_t> IdOf(const Order& order) const;
    std::size_t RankOf(const Order& order) const; // where order's key stands among m_order
    // Gives the record at position (whose number is not counted yet) its key's number;
    // false when that would need more numbers than the layout keeps.
    bool Number(int32_t position);
    // Takes the record at position out of its key's count.
    void Unnumber(int32_t position);
    void DropKeyOf(uint32_t id);
    PositionList PositionsWithId(uint32_t id) const;
    // The positions whose number take[] marks, of which there are count.
    PositionList Collect(const std::vector<uint8_t>& take, std::size_t count) const;

    // --- many keys: positions sorted by key ---
    // An entry is a position, with the top bit set where a group (a key) starts.
    static constexpr uint32_t kGroupStart = 0x80000000u;
    static int32_t PositionOf(int32_t entry) { return static_cast<int32_t>(static_cast<uint32_t>(entry) & ~kGroupStart); }
    static bool StartsGroup(int32_t entry) { return (static_cast<uint32_t>(entry) & kGroupStart) != 0; }
    static int32_t GroupStart(int32_t position) { return static_cast<int32_t>(static_cast<uint32_t>(position) | kGroupStart); }
    int32_t PositionAt(std::size_t at) const { return PositionOf(m_positions[at]); }

    void BuildByKey();
    // The first entry whose key is not below order; orderAt reads the order of a position.
    template <class OrderOfPosition> std::size_t LowerEntry(const Order& order, OrderOfPosition orderAt) const;
    // The entry just past the group that the entry at belongs to.
    std::size_t GroupEnd(std::size_t at) const;
    void AddByKey(std::vector<int32_t> positions);
    // The change's record already shows it; when erased, those above it sit one lower,
    // while the index still holds the positions from before.
    void RemoveByKey(int32_t position, const StudentRecord& old, bool erased);
    void ShiftPositions(int32_t from, int32_t delta);

    // Puts the record at position in, in either layout.
    void Add(int32_t position);
    // For a change that brought more keys than the numbers keep: sorted positions from now on.
    void SwitchToByKey();

    const RecordArray* m_records;
    Field m_field;
    bool m_byKey = false;

    // few keys
    PackedIds m_ids;
    std::vector<uint32_t> m_counts;   // by number; 0 for a number no key holds
    std::vector<int32_t> m_firsts;    // by number: the first position that holds it
    std::vector<uint16_t> m_order;    // the numbers in use, in key order

    // many keys
    std::vector<int32_t> m_positions; // entries

    std::size_t m_groups = 0;
};

using AgeIndex = KeyIndex<AgeField>;
using GpaIndex = KeyIndex<GpaField>;
using TextIndex = KeyIndex<TextField>;

template <class Field>
template <class Keep>
PositionList KeyIndex<Field>::LookupWhere(Keep keep) const
{
    PositionList found;
    if (m_byKey) {
        for (std::size_t at = 0; at < m_positions.size();) {
            const std::size_t end = GroupEnd(at);
            if (keep(KeyAt(PositionAt(at))))
                for (; at < end; ++at)
                    found.push_back(PositionAt(at));
            at = end;
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    std::vector<uint8_t> take(m_counts.size(), 0);
    std::size_t count = 0;
    for (const uint16_t id : m_order)
        if (keep(KeyAt(m_firsts[id]))) {
            take[id] = 1;
            count += m_counts[id];
        }
    if (count > 0)
        found = Collect(take, count);
    return found;
}
