#include "StudentStore.h"

#include "DataFilePath.h"
#include "RosterDifference.h"
#include "Trash.h"

#include <algorithm>
#include <fcntl.h>
#include <new>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {
constexpr const char* kDefaultPath = "c:\\students.bin";
// The build beside the caller stands back this far for the thread that shows the window.
constexpr int kBuildNiceness = 10;
// Below this many records a thread that frees them costs more than it saves.
constexpr std::size_t kFreedInBackgroundFrom = 50'000;

// Giving a large roster's memory back to the system takes tens of milliseconds that
// the user need not wait for.
template <class... Things> void FreeInBackground(std::size_t records, Things&&... things)
{
    if (records < kFreedInBackgroundFrom)
        return;
    try {
        std::thread([... held = std::move(things)]() mutable {}).detach();
    } catch (const std::system_error&) {
    }
}

// A position outside the roster is a caller's mistake that must not touch memory it does not own.
std::ptrdiff_t CheckedPosition(int position, std::size_t limit)
{
    if (position < 0 || static_cast<std::size_t>(position) >= limit)
        throw std::out_of_range("no student at that position");
    return position;
}
}  // namespace

CStudentStore::CStudentStore() : m_szPath{}
{
    std::string(kDefaultPath).copy(m_szPath, sizeof m_szPath - 1);
}

CStudentStore::CStudentStore(const std::string& path, IndexLayout layout) : m_szPath{}, m_indexLayout(layout)
{
    path.copy(m_szPath, sizeof m_szPath - 1);
    Load();
}

std::string CStudentStore::DataFilePath() const
{
    return NativeDataPath(m_szPath);
}

const RosterPlace& CStudentStore::Place()
{
    const std::string path = DataFilePath();
    if (m_placeOf != path) {
        m_place = LocateRoster(path);
        m_placeOf = path;
    }
    return m_place;
}

int CStudentStore::Load()
{
    WaitForIndexes();
    if (m_server)
        return LoadFromServer();
    const int count = ReadFile();
    m_changes.Tell({RosterChange::Kind::Reloaded, 0, m_records.size(), {}});
    return count;
}

int CStudentStore::ReadFile()
{
    m_fileMatches = true;
    m_file = {};
    if (const std::string& unsafe = Place().unsafe; !unsafe.empty()) {
        m_loadFailure = {"use the roster", unsafe};
        return 0;
    }
    // The place was checked at start, but a file read again later may have changed hands.
    if (const std::string problem = RosterFileProblem(m_place); !problem.empty()) {
        m_loadFailure = {"use the roster", problem};
        return 0;
    }
    const FileInFolder file = m_place.Roster();
    // What a crash left behind is tidied up first, so that an edit reported saved
    // is read back even when it had not reached its place in the file.
    RosterFile::UnwrittenEdit unwritten;
    StoreFailure failure;
    const RosterFile::Recovery recovery = RosterFile::Recover(file, unwritten, failure);
    if (recovery == RosterFile::Recovery::Failed) {
        m_loadFailure = failure;
        m_file = {};
        return 0;
    }
    const bool editUnwritten = recovery == RosterFile::Recovery::EditUnwritten;
    RosterFile::Identity identity;
    const auto result = RosterFile::Read(file, m_records, identity, failure, [this] { ClearIndexes(); });
    switch (result) {
    case RosterFile::ReadResult::Missing:
        m_loadFailure = {};
        m_file = {};
        return 0;
    case RosterFile::ReadResult::NotOpened: m_loadFailure = failure; return 0;
    case RosterFile::ReadResult::Incomplete:
        m_loadFailure = failure;
        m_file = {};
        break;
    case RosterFile::ReadResult::Read:
        m_loadFailure = {};
        m_file = identity;
        m_fileRecords = m_records.size();
        // A trailing partial record must be dropped by a rewrite, never appended after.
        m_fileMatches = static_cast<std::size_t>(identity.size) == m_fileRecords * sizeof(StudentRecord);
        break;
    }
    // When the file still lacks the edit, the next save rewrites the file whole.
    if (editUnwritten && unwritten.position < m_records.size()) {
        m_records[unwritten.position] = unwritten.record;
        m_fileMatches = false;
    }
    StartIndexBuild();
    return static_cast<int>(m_records.size());
}

std::size_t CStudentStore::CountUnsavedStudents() const
{
    RecordArray file;
    RosterFile::Identity identity;
    StoreFailure ignored;  // What cannot be read counts as differing.
    RosterFile::Read(m_place.Roster(), file, identity, ignored, [] {});
    return StudentsDiffering(m_records, file);
}

bool CStudentStore::CanReplaceFile()
{
    if (Place().file.empty()) {
        m_saveFailure = {"find the folder for the roster", "neither XDG_DATA_HOME nor a home folder is set"};
        return false;
    }
    if (m_loadFailure.Failed()) {
        m_saveFailure = {"replace the roster", "it could not be read (" + m_loadFailure.reason + "), so it is kept as it is"};
        return false;
    }
    if (!m_place.unsafe.empty()) {
        m_saveFailure = {"use the roster", m_place.unsafe};
        return false;
    }
    return OpenFolder(m_place, m_saveFailure);
}

bool CStudentStore::FileKnownToMatch()
{
    return m_fileMatches && !m_file.Absent() && !m_loadFailure.Failed() && RosterFile::Current(Place().Roster()) == m_file;
}

// After a failed write, sync or close, the file can no longer be trusted to hold
// what this store last gave it: the next save rewrites it whole.
void CStudentStore::ForgetFile()
{
    m_fileMatches = false;
}

bool CStudentStore::FileChangedOutside()
{
    if (m_server || m_loadFailure.Failed() || !Place().unsafe.empty() || m_place.file.empty())
        return false;
    return !(RosterFile::Current(m_place.Roster()) == m_file);
}

int CStudentStore::Reload()
{
    WaitForIndexes();
    // What could not be read is not shown, as at start.
    m_records.clear();
    ClearIndexes();
    m_saveFailure = {};
    return Load();
}

bool CStudentStore::KeepShownRoster()
{
    WaitForIndexes();
    m_saveFailure = {};
    if (!CanReplaceFile())
        return false;
    const FileInFolder roster = m_place.Roster();
    if (!RosterFile::Current(roster).Absent()) {
        if (!Trash::Move(roster, [](const struct stat&) { return true; })) {
            m_saveFailure = {"keep the roster shown",
                             "the Trash cannot take the roster file as it is now, so nothing was written over it",
                             {},
                             0,
                             true};
            return false;
        }
        RosterFile::RemoveCompanions(roster);
    }
    m_file = {};
    m_fileMatches = false;
    Save(false);
    return !m_saveFailure.Failed();
}

int CStudentStore::Save(bool bReload)
{
    m_saveFailure = {};
    if (!CanReplaceFile() || !RosterFile::Replace(m_place.Roster(), m_records, m_file, m_saveFailure)) {
        ForgetFile();
        // The records in memory changed; positions in stale indexes could name
        // records that no longer exist.
        if (bReload)
            RebuildIndexes();
        return 0;
    }
    m_fileRecords = m_records.size();
    m_fileMatches = true;
    // The file now holds exactly m_records, so reading it back would give the same
    // records: reloading only has to rebuild the indexes.
    if (bReload)
        RebuildIndexes();
    return static_cast<int>(m_records.size());
}

int CStudentStore::SaveAppended(bool bReload)
{
    if (m_fileRecords <= m_records.size() && FileKnownToMatch()) {
        m_saveFailure = {};
        const std::span<const StudentRecord> added(m_records.data() + m_fileRecords, m_records.size() - m_fileRecords);
        Descriptor file;
        if (RosterFile::Append(m_place.Roster(), file, added, m_file, m_saveFailure)) {
            m_fileRecords = m_records.size();
            const bool synced = RosterFile::Sync(m_place.Roster(), file, m_saveFailure);
            if (!synced)
                ForgetFile();
            if (bReload)
                RebuildIndexes();
            return synced ? static_cast<int>(m_records.size()) : 0;
        }
        ForgetFile();
    }
    return Save(bReload);
}

int CStudentStore::SaveRecord(int position)
{
    if (position >= 0 && static_cast<std::size_t>(position) < m_records.size() && m_fileRecords == m_records.size() &&
        FileKnownToMatch()) {
        m_saveFailure = {};
        if (RosterFile::WriteRecord(m_place.Roster(), static_cast<std::size_t>(position),
                                    m_records[static_cast<std::size_t>(position)], m_file, m_saveFailure))
            return static_cast<int>(m_records.size());
        ForgetFile();
    }
    return Save(false);
}

void CStudentStore::Follow(const RosterChange& change)
{
    UpdateIndexes(change);
    m_changes.Tell(change);
}

void CStudentStore::UpdateIndexes(const RosterChange& change)
{
    // Indexes that a failed build left empty cannot follow a change: only a build can fill them.
    if (!m_indexesComplete) {
        RebuildIndexes();
        return;
    }
    try {
        m_ageIndex.Follow(change);
        m_gpaIndex.Follow(change);
        m_nameIndex.Follow(change);
        m_cityIndex.Follow(change);
        m_countryIndex.Follow(change);
    } catch (const std::bad_alloc&) {
        // An index left half-changed would name records wrongly.
        RebuildIndexes();
    }
}

bool CStudentStore::AppendRecords(const StudentRecord* records, std::size_t count)
{
    WaitForIndexes();
    if (m_server)
        return AppendOnServer(records, count);
    const std::size_t first = m_records.size();
    m_records.insert(m_records.end(), records, records + count);
    Follow({RosterChange::Kind::Appended, first, count, {}});
    SaveAppended(false);
    return !m_saveFailure.Failed();
}

bool CStudentStore::ReplaceRecord(int position, const StudentRecord& record)
{
    WaitForIndexes();
    if (m_server)
        return ReplaceOnServer(position, record);
    StudentRecord& slot = m_records[static_cast<std::size_t>(CheckedPosition(position, m_records.size()))];
    const StudentRecord old = slot;
    slot = record;
    Follow({RosterChange::Kind::Replaced, static_cast<std::size_t>(position), 1, {&old, 1}});
    SaveRecord(position);
    return !m_saveFailure.Failed();
}

bool CStudentStore::EraseRecord(int position)
{
    WaitForIndexes();
    if (m_server)
        return EraseRows({RowAt(position)});
    const auto at = m_records.begin() + CheckedPosition(position, m_records.size());
    const StudentRecord old = *at;
    m_records.erase(at);
    Follow({RosterChange::Kind::Erased, static_cast<std::size_t>(position), 1, {&old, 1}});
    Save(false);
    return !m_saveFailure.Failed();
}

bool CStudentStore::InsertRecord(int position, const StudentRecord& record)
{
    WaitForIndexes();
    if (m_server)
        return InsertOnServer(position, record);
    m_records.insert(m_records.begin() + CheckedPosition(position, m_records.size() + 1), record);
    Follow({RosterChange::Kind::Inserted, static_cast<std::size_t>(position), 1, {}});
    Save(false);
    return !m_saveFailure.Failed();
}

bool CStudentStore::EraseLastRecords(std::size_t count, RecordArray* removed)
{
    WaitForIndexes();
    if (m_server)
        return EraseLastOnServer(count);
    const std::size_t first = m_records.size() - std::min(count, m_records.size());
    RecordArray old(m_records.begin() + static_cast<std::ptrdiff_t>(first), m_records.end());
    m_records.resize(first);
    Follow({RosterChange::Kind::Truncated, first, old.size(), old});
    if (removed)
        *removed = std::move(old);
    // A file that holds all that stays, and perhaps more, only needs its end cut off.
    if (m_fileRecords >= m_records.size() && FileKnownToMatch()) {
        m_saveFailure = {};
        if (RosterFile::Truncate(m_place.Roster(), m_records.size(), m_file, m_saveFailure)) {
            m_fileRecords = m_records.size();
            return true;
        }
        ForgetFile();
    }
    Save(false);
    return !m_saveFailure.Failed();
}

bool CStudentStore::TrashFile()
{
    if (m_records.empty() || !CanReplaceFile() || m_file.Absent() || !(RosterFile::Current(m_place.Roster()) == m_file))
        return false;
    const FileInFolder roster = m_place.Roster();
    // A roster without write bits is kept from every change, this one too.
    struct stat now;
    if (::fstatat(roster.folder, roster.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || (now.st_mode & 0222) == 0)
        return false;
    // On a Redo of Delete All, the Trash already holds this very roster from this run.
    if (m_trashed && m_fileMatches && m_fileRecords == m_records.size() &&
        Trash::Holds(*m_trashed, {reinterpret_cast<const char*>(m_records.data()), m_records.size() * sizeof(StudentRecord)})) {
        StoreFailure ignored;  // The file then stays, and the rewrite below empties it.
        return RosterFile::Remove(roster, m_file, ignored);
    }
    const RosterFile::Identity expected = m_file;
    std::optional<Trash::Entry> entry = Trash::Move(roster, [&expected](const struct stat& st) {
        return st.st_dev == expected.device && st.st_ino == expected.inode && st.st_size == expected.size &&
               st.st_mtim.tv_sec == expected.modified.tv_sec && st.st_mtim.tv_nsec == expected.modified.tv_nsec;
    });
    if (!entry)
        return false;
    RosterFile::RemoveCompanions(roster);
    m_trashed = std::make_shared<const Trash::Entry>(std::move(*entry));
    return true;
}

bool CStudentStore::EraseAllRecords(RecordArray* removed, std::unique_ptr<RosterIndexes>* indexes)
{
    WaitForIndexes();
    if (m_server)
        return ClearOnServer();
    // The roster that goes is given to the desktop's Trash, which can put it back at its path;
    // where the Trash cannot take it, it goes as it always did, emptied.
    const bool trashed = TrashFile();
    RecordArray old;
    old.swap(m_records);
    const std::size_t count = old.size();
    if (indexes)
        *indexes =
            std::make_unique<RosterIndexes>(RosterIndexes{m_ageIndex.Release(), m_gpaIndex.Release(), m_nameIndex.Release(),
                                                          m_cityIndex.Release(), m_countryIndex.Release(), m_indexesComplete});
    else
        FreeInBackground(count, m_ageIndex.Release(), m_gpaIndex.Release(), m_nameIndex.Release(), m_cityIndex.Release(),
                         m_countryIndex.Release());
    ClearIndexes();
    m_changes.Tell({RosterChange::Kind::Truncated, 0, count, old});
    if (trashed) {
        // No file is an empty roster, as at a first start.
        m_saveFailure = {};
        m_file = {};
        m_fileRecords = 0;
        m_fileMatches = true;
    } else {
        Save(false);
    }
    if (removed)
        *removed = std::move(old);
    else
        FreeInBackground(count, std::move(old));
    return !m_saveFailure.Failed();
}

bool CStudentStore::ReplaceAllRecords(RecordArray records, std::unique_ptr<RosterIndexes> indexes)
{
    WaitForIndexes();
    if (m_server)
        return ReplaceAllOnServer(std::move(records));
    RecordArray old = std::exchange(m_records, std::move(records));
    const RosterChange change{RosterChange::Kind::Reloaded, 0, m_records.size(), old};
    if (indexes) {
        m_ageIndex.Adopt(std::move(indexes->ages));
        m_gpaIndex.Adopt(std::move(indexes->gpas));
        m_nameIndex.Adopt(std::move(indexes->names));
        m_cityIndex.Adopt(std::move(indexes->cities));
        m_countryIndex.Adopt(std::move(indexes->countries));
        m_indexesComplete = indexes->complete;
        m_changes.Tell(change);
        Save(false);
    } else {
        // The save only reads the records, as the build does: the two run side by side, and
        // both are done on return, so that the next command has nothing to wait for.
        StartIndexBuild();
        m_changes.Tell(change);
        Save(false);
        WaitForIndexes();
    }
    FreeInBackground(old.size(), std::move(old));
    return !m_saveFailure.Failed();
}

void CStudentStore::ClearIndexes()
{
    m_ageIndex.Clear();
    m_gpaIndex.Clear();
    m_nameIndex.Clear();
    m_cityIndex.Clear();
    m_countryIndex.Clear();
    m_indexesComplete = m_records.empty();
}

void CStudentStore::RebuildIndexes()
{
    WaitForIndexes();
    BuildIndexes();
}

void CStudentStore::StartIndexBuild()
{
    if (m_records.size() < IndexBuild::besideFrom) {
        BuildIndexes();
        return;
    }
    // Until it ends, nothing looks at the indexes: no need to empty them first. The build
    // yields the processor to the thread that shows the window (its helper thread inherits
    // that): the first paint must not wait for it.
    m_build.Start([this] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBuildNiceness);
        BuildIndexes();
    });
}

void CStudentStore::BuildIndexes()
{
    ClearIndexes();
    // On a roster large enough for a build beside the caller, the names, which take the longest,
    // and the countries are built beside the other three; each side builds one index after another
    // on one scratch array.
    bool namesBuilt = false, restBuilt = false;
    const auto buildNames = [this, &namesBuilt] {
        try {
            std::vector<uint16_t> ids;
            m_nameIndex.Build(ids);
            m_countryIndex.Build(ids);
            namesBuilt = true;
        } catch (const std::bad_alloc&) {
        }
    };
    std::thread helper;
    if (m_records.size() >= IndexBuild::besideFrom) {
        try {
            helper = std::thread(buildNames);
        } catch (const std::system_error&) {  // No thread is free, so they are built here.
        }
    }
    if (!helper.joinable())
        buildNames();
    try {
        std::vector<uint16_t> ids;
        m_ageIndex.Build(ids);
        m_gpaIndex.Build(ids);
        m_cityIndex.Build(ids);
        restBuilt = true;
    } catch (const std::bad_alloc&) {
    }
    if (helper.joinable())
        helper.join();
    if (namesBuilt && restBuilt)
        m_indexesComplete = true;
    else  // No index is better than one that names records wrongly.
        ClearIndexes();
}

PositionList CStudentStore::LookupAge(int age) const
{
    return Ages().Lookup(age);
}
PositionList CStudentStore::LookupGPA(double gpa) const
{
    return Gpas().Lookup(gpa);
}
PositionList CStudentStore::LookupName(std::string_view name) const
{
    return Names().Lookup(name);
}
PositionList CStudentStore::LookupCity(std::string_view city) const
{
    return Cities().Lookup(city);
}
PositionList CStudentStore::LookupCountry(std::string_view country) const
{
    return Countries().Lookup(country);
}

const AgeIndex& CStudentStore::Ages() const
{
    WaitForIndexes();
    return m_ageIndex;
}

const GpaIndex& CStudentStore::Gpas() const
{
    WaitForIndexes();
    return m_gpaIndex;
}

const TextIndex& CStudentStore::Names() const
{
    WaitForIndexes();
    return m_nameIndex;
}

const TextIndex& CStudentStore::Cities() const
{
    WaitForIndexes();
    return m_cityIndex;
}

const TextIndex& CStudentStore::Countries() const
{
    WaitForIndexes();
    return m_countryIndex;
}

// These change the records as a server roster's other desks (and this one's own committed
// commands) changed them, and tell everyone who follows them.

void CStudentStore::AppliedAppend(const StudentRecord* records, const ServerRow* rows, std::size_t count)
{
    const std::size_t first = m_records.size();
    m_records.insert(m_records.end(), records, records + count);
    m_rows.insert(m_rows.end(), rows, rows + count);
    Follow({RosterChange::Kind::Appended, first, count, {}});
}

void CStudentStore::AppliedReplace(std::size_t position, const StudentRecord& record, const ServerRow& row)
{
    const StudentRecord old = m_records[position];
    m_records[position] = record;
    m_rows[position] = row;
    Follow({RosterChange::Kind::Replaced, position, 1, {&old, 1}});
}

void CStudentStore::AppliedErase(std::size_t position)
{
    const StudentRecord old = m_records[position];
    m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(position));
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(position));
    Follow({RosterChange::Kind::Erased, position, 1, {&old, 1}});
}

void CStudentStore::AppliedInsert(std::size_t position, const StudentRecord& record, const ServerRow& row)
{
    m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(position), record);
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(position), row);
    Follow({RosterChange::Kind::Inserted, position, 1, {}});
}

void CStudentStore::AppliedTruncate(std::size_t count)
{
    const std::size_t first = m_records.size() - std::min(count, m_records.size());
    if (first == 0) {
        // All of them go: the array is handed over whole rather than copied.
        RecordArray old;
        old.swap(m_records);
        m_rows.clear();
        FreeInBackground(old.size(), m_ageIndex.Release(), m_gpaIndex.Release(), m_nameIndex.Release(), m_cityIndex.Release(),
                         m_countryIndex.Release());
        ClearIndexes();
        m_changes.Tell({RosterChange::Kind::Truncated, 0, old.size(), {old.data(), old.size()}});
        FreeInBackground(old.size(), std::move(old));
        return;
    }
    const RecordArray old(m_records.begin() + static_cast<std::ptrdiff_t>(first), m_records.end());
    m_records.resize(first);
    m_rows.resize(first);
    Follow({RosterChange::Kind::Truncated, first, old.size(), {old.data(), old.size()}});
}

void CStudentStore::AppliedReload(RecordArray records, std::vector<ServerRow> rows)
{
    RecordArray old;
    old.swap(m_records);
    m_records = std::move(records);
    m_rows = std::move(rows);
    FreeInBackground(m_records.size(), m_ageIndex.Release(), m_gpaIndex.Release(), m_nameIndex.Release(), m_cityIndex.Release(),
                     m_countryIndex.Release());
    ClearIndexes();
    StartIndexBuild();
    m_changes.Tell({RosterChange::Kind::Reloaded, 0, m_records.size(), old});
    FreeInBackground(old.size(), std::move(old));
}
