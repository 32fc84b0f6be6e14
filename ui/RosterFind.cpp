/*
 * Finds the records whose name, city or country holds a text, and counts them for a "match n of m"
 * display. Find starts a search and Continue resumes one that ran out of time, while repeated
 * calls to Work fold the records chunk by chunk and mark matches as one bit per record. Searches
 * and counting help each other through the shared folded chunks and bits. Both are stored by
 * record position, so Changed must be called whenever the records change.
 */
#include "RosterFind.h"

#include "text/TextFolding.h"

#include "StudentRecord.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The NUL after each field keeps a match from spanning two: "ab" and "cd" are stored apart, so
// "bc" is not found.
void AppendRecordFolded(std::string& out, const StudentRecord& record)
{
    for (const auto* field : {&record.szName, &record.szCity, &record.szCountry}) {
        qm::AppendFolded(out, FieldText(*field));
        out.push_back('\0');
    }
}

bool Contains(std::string_view haystack, const std::string& needle)
{
    // The search goes by length, since a string search would stop at the first field's NUL.
    return memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

}  // namespace

void RosterFind::Changed()
{
    m_search.active = false;
    m_chunks.clear();
    m_nextToFold = 0;
    m_text.clear();
    m_matches.clear();
    m_countedChunks = 0;
}

// A chunk is folded on first use. Its starts hold one entry more than its records, so record i
// runs from starts[i] to starts[i + 1], the last one included.
const RosterFind::Chunk& RosterFind::Folded(std::size_t chunk)
{
    if (m_chunks.size() != ChunkCount())
        m_chunks.resize(ChunkCount());
    std::optional<Chunk>& slot = m_chunks[chunk];
    if (!slot) {
        Chunk& c = slot.emplace();
        const std::size_t first = chunk * kChunk;
        const std::size_t last = std::min(first + kChunk, m_records.size());
        c.starts.reserve(last - first + 1);
        c.folded.reserve((last - first) * 24);
        for (std::size_t p = first; p < last; ++p) {
            c.starts.push_back(static_cast<uint32_t>(c.folded.size()));
            AppendRecordFolded(c.folded, m_records[p]);
        }
        c.starts.push_back(static_cast<uint32_t>(c.folded.size()));
    }
    while (m_nextToFold < m_chunks.size() && m_chunks[m_nextToFold])
        ++m_nextToFold;
    return *slot;
}

bool RosterFind::Holds(std::size_t position, const std::string& folded, bool countKnows)
{
    const std::size_t chunk = position / kChunk;
    if (countKnows && chunk < m_countedChunks) {
        const bool holdsCounted = m_matches[position / 64] >> (position % 64) & 1;
        // With "an" counted and "ann" sought, a clear bit rules the record out, but a set bit
        // still needs a look at the text.
        if (!holdsCounted || folded == m_text)
            return holdsCounted;
    }
    if (chunk < m_chunks.size() && m_chunks[chunk]) {
        const Chunk& c = *m_chunks[chunk];
        const std::size_t i = position % kChunk;
        return Contains(std::string_view(c.folded).substr(c.starts[i], c.starts[i + 1] - c.starts[i]), folded);
    }
    m_scratch.clear();
    AppendRecordFolded(m_scratch, m_records[position]);
    return Contains(m_scratch, folded);
}

void RosterFind::StartCount(const std::string& folded)
{
    m_text = folded;
    m_matches.assign(m_records.size() / 64 + 1, 0);
    m_countedChunks = 0;
}

RosterFind::Found RosterFind::Find(std::string_view text, const PositionList* rows, int rowCount, int from, bool forward,
                                   bool includeFrom, Clock::time_point until)
{
    m_search = {};
    qm::AppendFolded(m_search.folded, text);
    if (m_search.folded.empty() || rowCount <= 0)
        return {};
    Search& s = m_search;
    // The count of a text tells of every longer one that holds it: a record without the
    // shorter text lacks the longer one too. A new text is counted afresh once found.
    s.countKnows = !m_text.empty() && s.folded.find(m_text) != std::string::npos;
    if (!s.countKnows)
        StartCount(s.folded);
    s.active = true;
    s.rows = rows;
    s.rowCount = rowCount;
    s.from = from;
    s.forward = forward;
    s.includeFrom = includeFrom;
    // Without a starting row the search begins at the first row, or at the last when going
    // backward. The step past an excluded row may leave the list; Resume wraps it.
    s.row = from < 0 ? (forward ? 0 : rowCount - 1) : from;
    if (from >= 0 && !includeFrom)
        s.row += forward ? 1 : -1;
    s.left = rowCount;
    return Resume(until);
}

RosterFind::Found RosterFind::Continue(Clock::time_point until)
{
    return m_search.active ? Resume(until) : Found{};
}

RosterFind::Found RosterFind::Resume(Clock::time_point until)
{
    Search& s = m_search;
    const int step = s.forward ? 1 : -1;
    Found found;
    // Running out of time returns before the loop steps, so Continue begins with the row not yet
    // looked at. Every call looks at up to 1024 rows before it checks the clock, so even a late
    // one makes progress.
    for (int done = 0; s.left > 0; --s.left, s.row += step, ++done) {
        // The clock is read once every so many rows.
        if (done > 0 && done % 1024 == 0 && Clock::now() >= until)
            return {-1, false, true};
        // The remainder of a negative number is negative in C++, hence the added count: of 10
        // rows, -1 becomes 9 and 10 becomes 0.
        s.row = (s.row % s.rowCount + s.rowCount) % s.rowCount;
        const int32_t position = s.rows ? (*s.rows)[static_cast<std::size_t>(s.row)] : s.row;
        if (position >= 0 && static_cast<std::size_t>(position) < m_records.size() &&
            Holds(static_cast<std::size_t>(position), s.folded, s.countKnows)) {
            found.row = s.row;
            // Going forward from row 7, a hit on row 2 has wrapped. So has a hit on row 7 itself
            // if it was excluded, as it is then looked at last.
            found.wrapped = s.from >= 0 && (s.forward ? s.row < s.from || (s.row == s.from && !s.includeFrom)
                                                      : s.row > s.from || (s.row == s.from && !s.includeFrom));
            break;
        }
    }
    s.active = false;
    // The count moves to the new text only now, because Holds was still using the shorter text's
    // bits during the search.
    if (s.folded != m_text)
        StartCount(s.folded);
    return found;
}

void RosterFind::CountChunk()
{
    const std::size_t chunk = m_countedChunks;
    const Chunk& c = Folded(chunk);
    const char* const begin = c.folded.data();
    const char* const end = begin + c.folded.size();
    for (const char* at = begin; at < end;) {
        const void* hit = memmem(at, static_cast<std::size_t>(end - at), m_text.data(), m_text.size());
        if (!hit)
            break;
        const auto offset = static_cast<uint32_t>(static_cast<const char*>(hit) - begin);
        // The record is the one before the first start beyond the hit: with starts 0, 12 and 30,
        // offset 15 gives record 1.
        const auto i =
            static_cast<std::size_t>(std::upper_bound(c.starts.begin(), c.starts.end(), offset) - c.starts.begin() - 1);
        const std::size_t position = chunk * kChunk + i;
        m_matches[position / 64] |= uint64_t{1} << (position % 64);
        // Going on from the next record marks a record once, however many hits it has.
        at = begin + c.starts[i + 1];
    }
    ++m_countedChunks;
}

// Does one chunk per call and returns false when nothing is left. Counting goes first and folds
// the chunks it needs.
bool RosterFind::Work()
{
    if (!m_text.empty() && m_countedChunks < ChunkCount()) {
        CountChunk();
        return true;
    }
    if (m_nextToFold < ChunkCount()) {
        Folded(m_nextToFold);
        return true;
    }
    return false;
}

std::optional<RosterFind::Count> RosterFind::CountOf(const PositionList* rows, int rowCount, int row) const
{
    if (!Counted() || row < 0 || row >= rowCount)
        return std::nullopt;
    const auto holds = [this](int32_t position) {
        return position >= 0 && static_cast<std::size_t>(position) < m_records.size() &&
               (m_matches[static_cast<std::size_t>(position) / 64] >> (position % 64) & 1);
    };
    Count count{0, 0};
    if (!rows) {
        // Rows are records, so the bits are counted a word at a time.
        const auto bitsBelow = [this](std::size_t n) {
            int bits = 0;
            for (std::size_t w = 0; w < n / 64; ++w)
                bits += std::popcount(m_matches[w]);
            // For n = 70 this adds the low 6 bits of word 1 to the whole of word 0.
            if (n % 64)
                bits += std::popcount(m_matches[n / 64] & ((uint64_t{1} << (n % 64)) - 1));
            return bits;
        };
        // The row asked about is taken to be a match itself, hence the 1 added to the matches
        // before it.
        count.index = bitsBelow(static_cast<std::size_t>(row)) + 1;
        count.total = bitsBelow(std::min(static_cast<std::size_t>(rowCount), m_records.size()));
        return count;
    }
    for (int r = 0; r < rowCount; ++r) {
        if (holds((*rows)[static_cast<std::size_t>(r)])) {
            ++count.total;
            if (r <= row)
                ++count.index;
        }
    }
    return count;
}
