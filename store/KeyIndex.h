#pragma once

#include "PositionList.h"
#include "StudentRecord.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// An index maps each distinct key to the ascending positions of the records that
// hold it. It is built in one go from the records and stored flat (sorted keys,
// one shared position array), which is far smaller and faster to build than a
// node per entry.
class PositionGroups {
public:
    std::size_t size() const { return m_starts.empty() ? 0 : m_starts.size() - 1; }
    bool empty() const { return size() == 0; }
    std::span<const int32_t> PositionsAt(std::size_t group) const
    {
        return {m_positions.data() + m_starts[group], m_starts[group + 1] - m_starts[group]};
    }

protected:
    void Clear();
    // Positions sorted by key; a new group starts wherever isNewKey(i) says so.
    template <class IsNewKey> void Group(std::vector<int32_t>&& sortedPositions, IsNewKey isNewKey);
    PositionList ListAt(std::size_t group) const;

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
    IndexIterator& operator++() { ++m_at; return *this; }
    bool operator==(const IndexIterator& other) const { return m_at == other.m_at; }

private:
    const Index* m_index;
    std::size_t m_at;
};

// Ages in signed order.
class AgeIndex : public PositionGroups {
public:
    void Build(const std::vector<StudentRecord>& records);
    void Clear();
    PositionList Lookup(int32_t age) const;
    int32_t KeyAt(std::size_t group) const { return m_keys[group]; }
    IndexEntry<int32_t> EntryAt(std::size_t g) const { return {KeyAt(g), PositionsAt(g)}; }
    IndexIterator<AgeIndex> begin() const { return {this, 0}; }
    IndexIterator<AgeIndex> end() const { return {this, size()}; }

private:
    std::vector<int32_t> m_keys;
};

// GPAs in numeric order; 0.0 and -0.0 are one key, and every NaN is one key that
// sorts after all numbers, so that bad bytes in a file cannot break the order.
// A group's key is the value of its first record.
class GpaIndex : public PositionGroups {
public:
    void Build(const std::vector<StudentRecord>& records);
    void Clear();
    PositionList Lookup(double gpa) const;
    double KeyAt(std::size_t group) const { return m_keys[group]; }
    IndexEntry<double> EntryAt(std::size_t g) const { return {KeyAt(g), PositionsAt(g)}; }
    IndexIterator<GpaIndex> begin() const { return {this, 0}; }
    IndexIterator<GpaIndex> end() const { return {this, size()}; }

    // Maps a double to an unsigned number with the index's order.
    static uint64_t OrderKey(double value);

private:
    std::vector<double> m_keys;
};

// Texts in the order of their unsigned bytes, shorter prefix first; no case
// folding, no locale.
class TextIndex : public PositionGroups {
public:
    void Build(const std::vector<StudentRecord>& records, char (StudentRecord::*field)[kTextFieldSize]);
    void Clear();
    PositionList Lookup(std::string_view text) const;
    std::string_view KeyAt(std::size_t group) const
    {
        return std::string_view(m_arena).substr(m_keyStarts[group], m_keyStarts[group + 1] - m_keyStarts[group]);
    }
    IndexEntry<std::string_view> EntryAt(std::size_t g) const { return {KeyAt(g), PositionsAt(g)}; }
    IndexIterator<TextIndex> begin() const { return {this, 0}; }
    IndexIterator<TextIndex> end() const { return {this, size()}; }

private:
    std::string m_arena;
    std::vector<uint32_t> m_keyStarts;
};
