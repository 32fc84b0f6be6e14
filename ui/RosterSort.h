// RosterSort keeps the order the list shows the students in: the file's, or one column's, ascending
// or descending, equal values in file order. Texts sort as the user's locale sorts them, ages and
// GPAs as numbers. A column's order, once worked out, is kept and brought up to date with each
// change the roster tells, so a repeat or a reverse sorts nothing and an Add or an Edit places its
// row.
#pragma once

#include "text/TextCollation.h"

#include "PositionList.h"
#include "RecordArray.h"
#include "RosterChange.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class RosterSort {
public:
    // The list has these columns; the "No" column is the file's order.
    enum Column { kNo, kName, kAge, kCity, kCountry, kGpa, kColumns };

    explicit RosterSort(const RecordArray& records);
    ~RosterSort();

    bool Sorted() const { return m_column != kNo; }
    int SortColumn() const { return m_column; }
    bool Descending() const { return m_descending; }
    // Follows a click on a column's heading: the file's order for No; otherwise that column,
    // ascending, and reversed by each further click.
    void Click(int column);

    // Returns the rows in the order: every record (shown null) or the positions shown
    // (ascending). Where memory runs out for the order, it returns the file's order (and the
    // sort is left).
    PositionList Arrange(const PositionList* shown);
    // Tells whether an order was left since the last call for want of memory.
    bool TakeOutOfMemory() { return std::exchange(m_outOfMemory, false); }

    // Follows a change the records show now.
    void Follow(const RosterChange& change);
    // Drops the kept orders: each is worked out again when next needed.
    void Changed();

private:
    void Appended(std::size_t first);
    void Replaced(int32_t position);
    void Erased(int32_t position);
    void Inserted(int32_t position);
    void Truncated();  // The records from the new end on were taken away.

    struct Ranking {
        std::vector<uint32_t> rank;   // A position indexes it; equal values have equal ranks, from 0 on.
        std::vector<int32_t> holder;  // Each rank names here one position that holds it.
        std::vector<int32_t> order;   // The positions follow by rank, then by position.
    };

    Ranking* Current();
    PositionList Arranged(const PositionList* shown);
    Ranking Build(Column column);
    int Compare(Column column, int32_t a, int32_t b) const;
    // Gives positions (held in rank, but in no rank's group yet) their ranks and places in the order.
    void Place(Ranking& r, std::vector<int32_t> positions) const;
    // Takes the positions out of the order; ranks only they held go. Their own ranks mean
    // nothing afterwards.
    void Unplace(Ranking& r, const std::vector<int32_t>& positions) const;
    // The rankings of columns not shown are dropped at a change, not kept up to date.
    void DropOthers();
    // Brings the kept order up to date with the change; Follow drops it where memory runs out.
    void FollowKept(const RosterChange& change);

    const RecordArray& m_records;
    std::unique_ptr<qm::TextCollation> m_collation;
    int m_column = kNo;
    bool m_descending = false;
    bool m_outOfMemory = false;
    std::array<std::unique_ptr<Ranking>, kColumns> m_rankings;
};
