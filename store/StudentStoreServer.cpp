// CStudentStore's roster on a server lives here: its changes are made durable when it holds a
// ServerRoster, and the changes of other desks come into its records.
#include "StudentStore.h"

#include "ServerRoster.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Returns where the row at place lies among rows (sorted by place), or would lie.
std::size_t PositionOfPlace(const std::vector<ServerRow>& rows, std::int64_t place)
{
    return static_cast<std::size_t>(
        std::lower_bound(rows.begin(), rows.end(), place, [](const ServerRow& row, std::int64_t p) { return row.place < p; }) -
        rows.begin());
}

}  // namespace

void CStudentStore::UseServer(const std::string& address)
{
    WaitForIndexes();
    m_server = std::make_shared<ServerRoster>(address);
}

std::string CStudentStore::RosterName() const
{
    return m_server ? m_server->Shown() : DataFilePath();
}

bool CStudentStore::ServerReachable() const
{
    return m_server && m_server->Connected();
}

int CStudentStore::ServerSocket() const
{
    return m_server ? m_server->Socket() : -1;
}

void CStudentStore::NotByPosition()
{
    throw std::logic_error("a roster on a server is changed by its rows");
}

ServerRow CStudentStore::RowAt(int position) const
{
    if (position < 0 || static_cast<std::size_t>(position) >= m_rows.size())
        throw std::out_of_range("no student at that position");
    return m_rows[static_cast<std::size_t>(position)];
}

int CStudentStore::PositionOfRow(const ServerRow& row) const
{
    const std::size_t at = PositionOfPlace(m_rows, row.place);
    return at < m_rows.size() && m_rows[at].place == row.place && m_rows[at].id == row.id ? static_cast<int>(at) : -1;
}

int CStudentStore::LoadFromServer()
{
    RecordArray records;
    std::vector<ServerRow> rows;
    std::int64_t seq = 0;
    StoreFailure failure;
    if (!m_server->Load(records, rows, seq, failure)) {
        m_loadFailure = failure;
        m_serverFailure = failure;
        return 0;
    }
    m_loadFailure = {};
    m_serverFailure = {};
    m_seq = seq;
    AppliedReload(std::move(records), std::move(rows));
    return static_cast<int>(m_records.size());
}

bool CStudentStore::FollowServer()
{
    if (!m_server)
        return true;
    WaitForIndexes();
    std::int64_t announced = 0;
    if (!m_server->Notices(announced)) {
        m_serverFailure = {"reach the server", "the connection was lost"};
        return false;
    }
    return announced <= m_seq || CatchUp();
}

bool CStudentStore::Reconnect()
{
    if (!m_server)
        return true;
    WaitForIndexes();
    StoreFailure failure;
    if (!m_server->ConnectBeside(failure)) {
        if (failure.reason != "still trying")
            m_serverFailure = failure;
        return false;
    }
    m_serverFailure = {};
    // A roster never read is read whole; otherwise only what was missed.
    const bool caughtUp = m_loadFailure.Failed() ? LoadFromServer() > 0 || !m_loadFailure.Failed() : CatchUp();
    if (caughtUp)
        return true;
    // A connection that looked alive but was gone (a restarted server) was dropped: the next
    // call tries a new one.
    if (!m_server->Connected())
        m_serverFailure = {"reach the server", "the connection was lost"};
    return false;
}

bool CStudentStore::CatchUp()
{
    std::vector<LoggedChange> changes;
    StoreFailure failure;
    switch (m_server->ChangesAfter(m_seq, changes, failure)) {
    case ServerRoster::CatchUp::Failed:
        if (!m_server->Connected())
            m_serverFailure = failure;
        return false;
    case ServerRoster::CatchUp::Reload: return LoadFromServer() > 0 || !m_loadFailure.Failed();
    case ServerRoster::CatchUp::Changes:
        for (const LoggedChange& change : changes) {
            ApplyLogged(change);
            m_seq = change.seq;
        }
        return true;
    }
    return false;
}

// Applies a log entry as the steps the file store makes: the rows it took out, then those it
// put in (at their places) or changed. Its rows are as they are now, so a row a later entry
// changes again may come early, and that entry then finds nothing left to do.
void CStudentStore::ApplyLogged(const LoggedChange& change)
{
    if (change.scope == LoggedChange::Scope::Cleared) {
        if (!m_records.empty())
            AppliedTruncate(m_records.size());
        return;
    }
    std::vector<std::size_t> gone;
    for (std::int64_t place : change.removedPlaces) {
        const std::size_t at = PositionOfPlace(m_rows, place);
        if (at < m_rows.size() && m_rows[at].place == place)
            gone.push_back(at);
    }
    std::sort(gone.begin(), gone.end(), std::greater<>());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    // Those at the end go in one cut.
    std::size_t atEnd = 0;
    while (atEnd < gone.size() && gone[atEnd] == m_records.size() - 1 - atEnd)
        ++atEnd;
    if (atEnd > 0)
        AppliedTruncate(atEnd);
    for (std::size_t i = atEnd; i < gone.size(); ++i)
        AppliedErase(gone[i]);

    for (std::size_t i = 0; i < change.rows.size();) {
        const ServerRow& row = change.rows[i];
        const std::size_t at = PositionOfPlace(m_rows, row.place);
        if (at == m_rows.size()) {
            // The rest lie after the last, so they are one append.
            AppliedAppend(change.records.data() + i, change.rows.data() + i, change.rows.size() - i);
            break;
        }
        if (m_rows[at].place == row.place && m_rows[at].id == row.id) {
            if (m_rows[at].version != row.version)
                AppliedReplace(at, change.records[i], row);
        } else if (m_rows[at].place == row.place) {
            // Another student is at the place: the one this desk holds went, unlogged to it.
            AppliedReplace(at, change.records[i], row);
        } else {
            AppliedInsert(at, change.records[i], row);
        }
        ++i;
    }
}

template <class Outcome> bool CStudentStore::Finish(const Outcome& outcome)
{
    using Kind = ServerRoster::Outcome::Kind;
    m_lastRows = outcome.rows;
    m_lastBatch = outcome.batch;
    m_lastCleared = outcome.count;
    switch (outcome.kind) {
    case Kind::Done: m_refusal = Refusal::None; break;
    case Kind::Conflict: m_refusal = Refusal::Conflict; break;
    case Kind::Refused: m_refusal = Refusal::Refused; break;
    case Kind::Unreachable: m_refusal = Refusal::Unreachable; break;
    case Kind::Unknown: m_refusal = Refusal::Unknown; break;
    }
    m_saveFailure = outcome.kind == Kind::Done ? StoreFailure{} : outcome.failure;
    if (m_refusal == Refusal::Unreachable || m_refusal == Refusal::Unknown) {
        m_serverFailure = outcome.failure;
        return false;
    }
    // This desk's own change comes in through the log, after those of others it had not seen yet;
    // after a conflict the row shows as it is now. Should the connection go meanwhile, the
    // catching up after the reconnect shows it.
    CatchUp();
    return outcome.kind == Kind::Done;
}

bool CStudentStore::AppendOnServer(const StudentRecord* records, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::string why = WhyServerRefuses(records[i]); !why.empty()) {
            const ServerRoster::Outcome refused(
                ServerRoster::Outcome::Kind::Refused,
                StoreFailure{"add to the roster on the server",
                             "the server's roster takes only texts of at most 31 bytes, ages from 0 to 100 and GPAs "
                             "from 0 to 5, and " +
                                 why});
            return Finish(refused);
        }
    }
    return Finish(m_server->Append(records, count));
}

bool CStudentStore::ReplaceOnServer(int position, const StudentRecord& record)
{
    return ReplaceRow(RowAt(position), record);
}

bool CStudentStore::ReplaceRow(const ServerRow& row, const StudentRecord& record)
{
    WaitForIndexes();
    if (const std::string why = WhyServerRefuses(record); !why.empty()) {
        const ServerRoster::Outcome refused(ServerRoster::Outcome::Kind::Refused,
                                            StoreFailure{"change the student on the server", why});
        return Finish(refused);
    }
    return Finish(m_server->Replace(row, record));
}

bool CStudentStore::EraseRows(const std::vector<ServerRow>& rows)
{
    WaitForIndexes();
    return Finish(m_server->Erase(rows));
}

bool CStudentStore::InsertRow(const ServerRow& row, const StudentRecord& record)
{
    WaitForIndexes();
    return Finish(m_server->Insert(row, record));
}

bool CStudentStore::ClearOnServer()
{
    return Finish(m_server->Clear());
}

bool CStudentStore::RestoreAll(std::int64_t batch)
{
    WaitForIndexes();
    return Finish(m_server->Restore(batch));
}
