#pragma once

#include "PositionList.h"
#include "RecordArray.h"
#include "StudentRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// An index maps each distinct key to the ascending positions of the records that
// hold it. It is built in one go from the records and stored flat (sorted keys,
// one shared position array), which is far smaller and faster to build than a
// node per entry; the mutations below then keep it as a fresh build would make it
// while moving only what lies behind the change.
class PositionGroups {
public:
    std::size_t size() const { return m_starts.empty() ? 0 : m_starts.size() - 1; }
    bool empty() const { return size() == 0; }
    std::span<const int32_t> PositionsAt(std::size_t group) const
    {
        return {m_positions.data() + m_starts[group], m_starts[group + 1] - m_starts[group]};
    }
    // A walk in key order is about to read the entry of group (see TextIndex).
    void WillRead(std::size_t) const {}

protected:
    // New positions for one group: an existing one, or a new one that goes before
    // the existing group of that number. Runs come in key order.
    struct Run {
        std::size_t group;
        bool isNew;
        std::span<const int32_t> positions; // ascending
    };

    void Clear();
    // Positions sorted by key; a new group starts wherever isNewKey(i) says so.
    template <class IsNewKey> void Group(std::vector<int32_t>&& sortedPositions, IsNewKey isNewKey);
    // Groups positions 0..n-1 by keyOf(position) when there are few distinct keys
    // (ordered by their operator<), without sorting the positions; false, with
    // nothing changed, when there are too many for that to pay. ids is scratch space,
    // kept for the next build.
    template <class KeyOf> bool GroupFewKeys(std::size_t n, KeyOf keyOf, std::vector<uint16_t>& ids);
    PositionList ListAt(std::size_t group) const;

    // Every position at or above from moves by delta.
    void ShiftPositions(int32_t from, int32_t delta);
    // Merges the runs' positions in one pass. Returns, for each existing group whose
    // first position is now a new one, its group number after the merge.
    std::vector<std::size_t> InsertRuns(std::span<const Run> runs);
    // Takes position out of group; true when that emptied the group, which is then gone.
    bool RemovePosition(std::size_t group, int32_t position);
    // Drops every position at or above limit; returns the groups that emptied, by
    // their numbers before the call, and removes them.
    std::vector<std::size_t> DropPositionsFrom(int32_t limit);

    std::vector<uint32_t> m_starts;
    std::vector<int32_t> m_positions;
};

template <class Key> struct IndexEntry {
    Key key;
    std::span<const int32_t> positions;
};

// Walks an index in ascending key order.
template <class Index> class IndexIterator {
public:
    IndexIterator(const Index* index, std::size_t at) : m_index(index), m_at(at) {}
    auto operator*() const { return m_index->EntryAt(m_at); }
    IndexIterator& operator++()
    {
        m_index->WillRead(++m_at);
        return *this;
    }
    bool operator==(const IndexIterator& other) const { return m_at == other.m_at; }

private:
    const Index* m_index;
    std::size_t m_at;
};

// The mutations every index shares; Derived supplies its keys (KeyOf, Less,
// LowerBound, KeyEquals, InsertKeys, EraseKey, EraseKeys, FirstChanged, and its own
// GroupBefore if it reads keys from the records). Each call gets the records as they
// are after the change.
template <class Derived, class Key> class MutableIndex : public PositionGroups {
public:
    // Records from first on were added at the end.
    void Appended(std::span<const StudentRecord> records, std::size_t first);
    // The record at position, which held old, was changed in place.
    void Replaced(std::span<const StudentRecord> records, int32_t position, const StudentRecord& old);
    // The record at position, which held old, was taken out; those above moved down.
    void Erased(std::span<const StudentRecord> records, int32_t position, const StudentRecord& old);
    // A record was put in at position; those at and above it moved up.
    void Inserted(std::span<const StudentRecord> records, int32_t position);
    // The records beyond the end of records were taken away.
    void Truncated(std::span<const StudentRecord> records);

    PositionList Lookup(const Key& key) const;

protected:
    // A change at one position as the index meets it: the record there held old, and the
    // change either replaced it or took it out (those above it then moved one down).
    struct Change {
        int32_t position;
        const StudentRecord& old;
        bool erased;
    };
    // The group that holds the change's position under old's key, if it is there.
    std::optional<std::size_t> GroupBefore(const Change& change) const;

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    void Add(std::span<const StudentRecord> records, std::vector<int32_t> positions);
    // The group whose first position changed, when it did and the group remains.
    std::optional<std::size_t> Remove(const Change& change);
    void RefreshFirst(std::span<const StudentRecord> records, std::optional<std::size_t> group);
};

// The numbers of one field in the order of their order keys; a group's key is the
// value of its first record. Field gives the field (Of) and its order (OrderKey).
template <class Field> class NumberIndex : public MutableIndex<NumberIndex<Field>, typename Field::Key> {
    using Key = typename Field::Key;
    using Base = MutableIndex<NumberIndex<Field>, Key>;

public:
    void Build(std::span<const StudentRecord> records);
    // The same on scratch space the size of the roster, which builds of several indexes one
    // after another can share.
    void Build(std::span<const StudentRecord> records, std::vector<uint16_t>& ids);
    void Clear();
    Key KeyAt(std::size_t group) const { return m_keys[group]; }
    IndexEntry<Key> EntryAt(std::size_t g) const { return {KeyAt(g), this->PositionsAt(g)}; }
    IndexIterator<NumberIndex> begin() const { return {this, 0}; }
    IndexIterator<NumberIndex> end() const { return {this, this->size()}; }

    // Maps a key to an unsigned number with the index's order.
    static uint64_t OrderKey(Key value) { return Field::OrderKey(value); }

private:
    friend Base;
    void BuildBySorting(std::span<const StudentRecord> records);
    // Each group's key from its first record.
    void FillKeys(std::span<const StudentRecord> records);
    static Key KeyOf(const StudentRecord& record) { return Field::Of(record); }
    static bool Less(Key a, Key b) { return OrderKey(a) < OrderKey(b); }
    std::size_t LowerBound(Key key) const;
    bool KeyEquals(std::size_t group, Key key) const { return OrderKey(m_keys[group]) == OrderKey(key); }
    void InsertKeys(std::span<const std::pair<std::size_t, Key>> keys);
    void EraseKey(std::size_t group);
    void EraseKeys(std::span<const std::size_t> groups);
    // Keys of one order can differ (0.0 and -0.0): the group's key follows its first record.
    void FirstChanged(std::size_t group, const StudentRecord& first) { m_keys[group] = KeyOf(first); }

    std::vector<Key> m_keys;
};

// Ages in signed order.
struct AgeField {
    using Key = int32_t;
    static int32_t Of(const StudentRecord& record) { return record.nAge; }
    static uint64_t OrderKey(int32_t age) { return static_cast<uint32_t>(age) ^ 0x80000000u; }
};

// GPAs in numeric order; 0.0 and -0.0 are one key, and every NaN is one key that
// sorts after all numbers, so that bad bytes in a file cannot break the order.
struct GpaField {
    using Key = double;
    static double Of(const StudentRecord& record) { return record.dGPA; }
    static uint64_t OrderKey(double value);
};

using AgeIndex = NumberIndex<AgeField>;
using GpaIndex = NumberIndex<GpaField>;

// Texts of one field in the order of their unsigned bytes, shorter prefix first;
// no case folding, no locale. A group's key is read from its first record, in the
// records the index was made for, so that no copy of the texts is kept.
class TextIndex : public MutableIndex<TextIndex, std::string_view> {
public:
    using Field = char (StudentRecord::*)[kTextFieldSize];
    TextIndex(const RecordArray& records, Field field) : m_records(&records), m_field(field) {}
    // A moved or copied index reads the records of the one it came from; assigned, it
    // takes the other's entries and keeps reading its own records.
    TextIndex(const TextIndex&) = default;
    TextIndex(TextIndex&&) = default;
    TextIndex& operator=(const TextIndex& other);

    void Build();
    // The same on scratch space the size of the roster, which builds of several indexes one
    // after another can share.
    void Build(std::vector<uint16_t>& ids);
    void Clear() { PositionGroups::Clear(); }
    // A group whose first record is no longer there (the records were changed behind the
    // index's back) reads as the empty text.
    std::string_view KeyAt(std::size_t group) const { return TextAt(FirstPosition(group)); }
    IndexEntry<std::string_view> EntryAt(std::size_t g) const { return {KeyAt(g), PositionsAt(g)}; }
    IndexIterator<TextIndex> begin() const { return {this, 0}; }
    IndexIterator<TextIndex> end() const { return {this, size()}; }
    // A walk in key order reads records all over the array, each a miss of the caches: the
    // record of a group well ahead is fetched while the caller works on this one. Inlined
    // by force: GCC takes a call that only prefetches for one that does nothing and drops it.
    [[gnu::always_inline]] void WillRead(std::size_t group) const
    {
        constexpr std::size_t kAhead = 32;
        if (group + kAhead >= size())
            return;
        if (const auto p = static_cast<std::size_t>(FirstPosition(group + kAhead)); p < m_records->size())
            __builtin_prefetch((*m_records)[p].*m_field);
    }

private:
    friend class MutableIndex<TextIndex, std::string_view>;
    // For a field of many distinct texts, such as names.
    void BuildBySorting();
    std::string_view KeyOf(const StudentRecord& record) const { return FieldText(record.*m_field); }
    std::string_view TextAt(int32_t position) const
    {
        return static_cast<std::size_t>(position) < m_records->size()
                   ? KeyOf((*m_records)[static_cast<std::size_t>(position)])
                   : std::string_view();
    }
    int32_t FirstPosition(std::size_t group) const { return m_positions[m_starts[group]]; }
    static bool Less(std::string_view a, std::string_view b) { return a < b; }
    template <class KeyOfGroup> std::size_t LowerBound(std::string_view text, KeyOfGroup keyAt) const;
    std::size_t LowerBound(std::string_view text) const;
    bool KeyEquals(std::size_t group, std::string_view text) const { return KeyAt(group) == text; }
    std::optional<std::size_t> GroupBefore(const Change& change) const;
    // The keys are in the records: there is nothing of them to keep in step.
    void InsertKeys(std::span<const std::pair<std::size_t, std::string_view>>) {}
    void EraseKey(std::size_t) {}
    void EraseKeys(std::span<const std::size_t>) {}
    void FirstChanged(std::size_t, const StudentRecord&) {}

    const RecordArray* m_records;
    Field m_field;
};
