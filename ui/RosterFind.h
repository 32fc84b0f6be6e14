// This finds a student by a part of the name, city or country, whatever its case and accents.
// Nothing is folded when the find bar opens: a search folds what it reads, a part of the roster
// at a time, and the rest is folded, and the rows holding the text counted, a part at a time
// while the window is idle (Work), so that neither the bar's opening nor a key waits for the
// whole roster.
#pragma once

#include "PositionList.h"
#include "RecordArray.h"
#include "RosterChange.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RosterFind {
public:
    explicit RosterFind(const RecordArray& records) : m_records(records) {}

    // When the records changed, what was folded and counted is made again when next needed.
    void Follow(const RosterChange&) { Changed(); }
    void Changed();

    using Clock = std::chrono::steady_clock;
    struct Found {
        int row = -1;          // The row stays -1 when no row holds the text (or the text is empty).
        bool wrapped = false;  // The find passed the end (or, looking back, the start) to get there.
        bool pending = false;  // The time given ran out first, and Continue goes on.
    };
    // Finds the next row in the direction from row `from` whose student's name, city or country
    // contains the text, wrapping around at the ends; `from` itself counts when includeFrom.
    // Rows gives the record position each row shows (null: row i shows record i), and is read
    // until the search ends. It starts the count of the rows that hold the text.
    Found Find(std::string_view text, const PositionList* rows, int rowCount, int from, bool forward, bool includeFrom,
               Clock::time_point until = Clock::time_point::max());
    // Lets the search that ran out of time go on until `until`.
    Found Continue(Clock::time_point until);
    bool Searching() const { return m_search.active; }
    void CancelSearch() { m_search.active = false; }

    // Does one part of what is left to do, folding and counting; it returns false when nothing is left.
    bool Work();

    struct Count {
        int index;  // The first row holding the text counts 1.
        int total;
    };
    // Returns the row's place among the rows that hold the text last found, and how many do,
    // once they are all counted.
    std::optional<Count> CountOf(const PositionList* rows, int rowCount, int row) const;

private:
    // A chunk holds the folded texts of kChunk records: each record's three, each ended by a zero byte.
    struct Chunk {
        std::string folded;
        std::vector<uint32_t> starts;  // Each record's texts start at its entry; the last entry marks the end.
    };
    static constexpr std::size_t kChunk = 4096;

    std::size_t ChunkCount() const { return (m_records.size() + kChunk - 1) / kChunk; }
    const Chunk& Folded(std::size_t chunk);
    // With countKnows set, m_text is a part of `folded`, so a counted record without it lacks `folded`.
    bool Holds(std::size_t position, const std::string& folded, bool countKnows);
    void StartCount(const std::string& folded);
    // Marks the records of the next uncounted chunk that hold m_text.
    void CountChunk();
    bool Counted() const { return !m_text.empty() && m_countedChunks == ChunkCount(); }

    struct Search {
        bool active = false;
        std::string folded;
        const PositionList* rows = nullptr;
        int rowCount = 0, from = -1, row = 0, left = 0;
        bool forward = true, includeFrom = false, countKnows = false;
    };
    Found Resume(Clock::time_point until);

    const RecordArray& m_records;
    Search m_search;
    std::vector<std::optional<Chunk>> m_chunks;
    std::size_t m_nextToFold = 0;     // Every chunk before it is folded.
    std::string m_scratch;            // A record outside a folded chunk has its folded texts put here.
    std::string m_text;               // The folded text being counted stays here.
    std::vector<uint64_t> m_matches;  // One bit a record tells whether it holds m_text (in counted chunks).
    std::size_t m_countedChunks = 0;
};
