#include "RosterFind.h"

#include "text/TextFolding.h"

#include "StudentRecord.h"

#include <algorithm>
#include <cstring>

void RosterFind::Changed()
{
    m_prepared = false;
    m_matchedText.clear();
}

void RosterFind::Prepare()
{
    if (m_prepared)
        return;
    m_folded.clear();
    m_starts.clear();
    m_starts.reserve(m_records.size() + 1);
    for (const StudentRecord& record : m_records) {
        m_starts.push_back(static_cast<uint32_t>(m_folded.size()));
        for (const auto* field : {&record.szName, &record.szCity, &record.szCountry}) {
            qm::AppendFolded(m_folded, FieldText(*field));
            m_folded.push_back('\0');
        }
    }
    m_starts.push_back(static_cast<uint32_t>(m_folded.size()));
    m_prepared = true;
    m_matchedText.clear();
}

// One pass over all the folded texts: each hit marks its record, and the search goes on
// after that record's texts.
void RosterFind::Match(const std::string& folded)
{
    m_matches.assign(m_records.size() / 64 + 1, 0);
    m_matchCount = 0;
    m_matchedText = folded;
    const char* const begin = m_folded.data();
    const char* const end = begin + m_folded.size();
    for (const char* at = begin; at < end;) {
        const void* hit = memmem(at, static_cast<std::size_t>(end - at), folded.data(), folded.size());
        if (!hit)
            break;
        const auto offset = static_cast<uint32_t>(static_cast<const char*>(hit) - begin);
        const auto record =
            static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin() - 1);
        m_matches[record / 64] |= uint64_t{1} << (record % 64);
        ++m_matchCount;
        at = begin + m_starts[record + 1];
    }
}

int RosterFind::Find(std::string_view text, const PositionList* rows, int rowCount, int from, bool forward, bool includeFrom)
{
    std::string folded;
    qm::AppendFolded(folded, text);
    if (folded.empty() || rowCount <= 0)
        return -1;
    Prepare();
    if (folded != m_matchedText)
        Match(folded);
    if (m_matchCount == 0)
        return -1;
    const int step = forward ? 1 : -1;
    int row = from < 0 ? (forward ? 0 : rowCount - 1) : from;
    if (from >= 0 && !includeFrom)
        row += step;
    for (int k = 0; k < rowCount; ++k, row += step) {
        row = (row % rowCount + rowCount) % rowCount;
        const int32_t position = rows ? (*rows)[static_cast<std::size_t>(row)] : row;
        if (position >= 0 && static_cast<std::size_t>(position) < m_records.size() &&
            (m_matches[static_cast<std::size_t>(position) / 64] >> (position % 64) & 1))
            return row;
    }
    return -1;
}
