// Finding a student by a part of the name, city or country, whatever its case and accents.
#pragma once

#include "PositionList.h"
#include "RecordArray.h"
#include "RosterChange.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RosterFind {
public:
    explicit RosterFind(const RecordArray& records) : m_records(records) {}

    // The records changed: their folded texts are made again when next needed.
    void Follow(const RosterChange&) { Changed(); }
    void Changed();
    // Folds the texts now, so that the first keystroke finds at once.
    void Prepare();

    // The next row in the direction from row `from` whose student's name, city or country
    // contains the text, wrapping around at the ends; `from` itself counts when
    // includeFrom. rows: the record position each row shows (null: row i shows record i).
    // -1 when no row does (or the text is empty).
    int Find(std::string_view text, const PositionList* rows, int rowCount, int from, bool forward, bool includeFrom);

private:
    void Match(const std::string& folded);

    const RecordArray& m_records;
    bool m_prepared = false;
    std::string m_folded;             // each record's three folded texts, each ended by a zero byte
    std::vector<uint32_t> m_starts;   // where each record's texts start, and the end
    std::string m_matchedText;        // the folded text m_matches is for
    std::vector<uint64_t> m_matches;  // one bit a record: holds m_matchedText
    std::size_t m_matchCount = 0;
};
