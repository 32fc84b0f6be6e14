#pragma once

#include "KeyIndex.h"
#include "PositionList.h"
#include "RecordArray.h"
#include "RosterChange.h"
#include "RosterFile.h"
#include "RosterPlace.h"
#include "ServerRecord.h"
#include "StoreFailure.h"
#include "StudentRecord.h"
#include "Trash.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

// This builds the indexes beside the caller, on threads of its own, so that a large roster's
// rows can be shown as soon as its records are read. At most one build runs at a time.
class IndexBuild {
public:
    // Smaller rosters are indexed at once, on the caller's thread alone: a thread would cost
    // more than it saves. Tests lower it to reach the threads of the build.
    static inline std::size_t besideFrom = 50'000;

    IndexBuild() = default;
    // Copying reads the records that both builds read, so they are waited for.
    IndexBuild(const IndexBuild& other) { other.Wait(); }
    IndexBuild& operator=(const IndexBuild& other)
    {
        Wait();
        other.Wait();
        return *this;
    }
    ~IndexBuild() { Wait(); }

    // Runs build on a thread, or here when no thread is to be had.
    template <class Build> void Start(Build build)
    {
        Wait();
        try {
            m_thread = std::thread(build);
        } catch (const std::system_error&) {
            build();
        }
    }
    void Wait() const
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    mutable std::thread m_thread;
};

class ServerRoster;

// EraseAllRecords hands back the roster's indexes to a caller that keeps its records to put them
// back (Undo): ReplaceAllRecords with both needs no build.
struct RosterIndexes {
    AgeIndex::Layout ages;
    GpaIndex::Layout gpas;
    TextIndex::Layout names;
    TextIndex::Layout cities;
    TextIndex::Layout countries;
    bool complete;
};

// The store holds the whole roster in memory: the records in file order and five indexes that map a
// field's value to the positions of the records holding it. The program changes the roster only
// through the mutation methods below, which keep the indexes and the file in step with m_records, a
// failed save included. Code that writes m_records itself (a test or a benchmark setting up a
// roster) must first WaitForIndexes (a build may still be reading them), then RebuildIndexes, or
// Save(true), before anything reads the indexes: they name positions, and the text indexes read
// their keys from the records. A large roster's indexes are built beside the caller once Load has
// the records (and beside the save in ReplaceAllRecords); whatever reads or changes the indexes
// waits for that build to end first.
class CStudentStore {
    // The build comes first, so that a copy or an assignment waits for it before anything is copied.
    IndexBuild m_build;

public:
    // Makes the program's roster, not read yet: the program loads it once it holds the roster's
    // lock, so that no other copy can change the file after we read it.
    CStudentStore();
    // Makes a roster at a path of the caller's choosing (a native path is used as it stands),
    // read at once; its indexes take the layout given.
    explicit CStudentStore(const std::string& path, IndexLayout layout = {});
    // A copy's indexes read the copy's own records.
    CStudentStore(const CStudentStore& other) : CStudentStore() { *this = other; }
    CStudentStore& operator=(const CStudentStore& other) = default;
    ~CStudentStore() { WaitForIndexes(); }

    // Returns the number of records read, or 0 when the file could not be opened. Records read
    // again are told to Changes() as Reloaded.
    int Load();
    // Returns the number of records written, or 0 on any failure, which SaveFailure() then tells.
    int Save(bool bReload);
    // A caller that has only appended records since the last Load or Save saves with this: when the
    // file is known to hold exactly the earlier records (this store wrote or read it and nothing
    // else has touched it), only the new records are added at its end; otherwise the file is
    // rewritten as Save does. A crash part-way leaves at most a partial trailing record, which
    // reading ignores.
    int SaveAppended(bool bReload);
    // A caller that has changed only the record at position since the last Load or Save saves with
    // this: when the file is known to hold exactly the records, that record is written where it
    // lies, crash-safe through a journal beside the roster (which Load completes after a crash);
    // otherwise the file is rewritten as Save(false) does. The file's bytes afterwards are those of
    // the full rewrite.
    int SaveRecord(int position);
    // Makes the indexes describe m_records as they are in memory now.
    void RebuildIndexes();
    // Waits until the indexes' build that runs beside the caller, if any, has ended.
    void WaitForIndexes() const { m_build.Wait(); }

    // Each of these changes m_records, brings the indexes up to date, tells Changes() of the change
    // (one RosterChange) and saves the file. They return false when the save failed (SaveFailure()
    // tells why); the records in memory keep the change either way, and the next save that succeeds
    // writes it. Positions are record positions and must name a record (for InsertRecord, at most
    // the number of records).
    bool AppendRecords(const StudentRecord* records, std::size_t count);
    bool ReplaceRecord(int position, const StudentRecord& record);
    bool EraseRecord(int position);
    bool InsertRecord(int position, const StudentRecord& record);
    // Hands the records taken away to removed when it is given.
    bool EraseLastRecords(std::size_t count, RecordArray* removed = nullptr);
    // Hands the old records to removed when it is given, and their indexes to indexes.
    bool EraseAllRecords(RecordArray* removed = nullptr, std::unique_ptr<RosterIndexes>* indexes = nullptr);
    // Given indexes (those EraseAllRecords gave with exactly these records), it needs no build.
    bool ReplaceAllRecords(RecordArray records, std::unique_ptr<RosterIndexes> indexes = nullptr);

    PositionList LookupAge(int age) const;
    PositionList LookupGPA(double gpa) const;
    PositionList LookupName(std::string_view name) const;
    PositionList LookupCity(std::string_view city) const;
    PositionList LookupCountry(std::string_view country) const;
    // A walk in key order reads the indexes through these.
    const AgeIndex& Ages() const;
    const GpaIndex& Gpas() const;
    const TextIndex& Names() const;
    const TextIndex& Cities() const;
    const TextIndex& Countries() const;

    // Returns the data file as the system names it.
    std::string DataFilePath() const;
    // Tells where the data file really lives and whether this run may touch it, found once for
    // the file's path (see LocateRoster): every later read and save goes to the folder found
    // then, whatever happens to the folders on its path meanwhile. A file this run must not
    // touch is treated as one that could not be read, for the reason given.
    const RosterPlace& Place();
    // A load sets this when the file exists but could not be read: while it stands, no Save
    // replaces the file, so a roster we could not read is never destroyed.
    const StoreFailure& LoadFailure() const { return m_loadFailure; }
    // Tells why the last Save failed; it is empty after one that succeeded.
    const StoreFailure& SaveFailure() const { return m_saveFailure; }
    // Tells whether the records in memory hold a change the file lacks: each save brings the
    // file to the records whole, so that is so exactly while the last save has failed.
    bool HasUnsavedChanges() const { return !m_server && m_saveFailure.Failed(); }
    // Counts how many students the records in memory differ by from the file as it reads now
    // (all of them when it cannot be read). It reads the whole file.
    std::size_t CountUnsavedStudents() const;

    // Tells whether the file at the roster's path is no longer the one this store last read or
    // wrote (or is there where it left none): someone else changed it. It is always false while
    // the roster could not be read. It takes one look at the file's state, not its bytes.
    bool FileChangedOutside();
    // Reads the file again as it is now, from the folder and under the lock of the start, and
    // tells every listener (Reloaded). A file that can no longer be read is treated as at start.
    int Reload();
    // Keeps the records as they are against a file changed outside: that file goes to the
    // Trash, and the records are saved in its place. Where the Trash cannot take it, nothing
    // is written (the save fails, changedOutside set).
    bool KeepShownRoster();

    // Everyone who follows the records listens here. They are told of each change the mutation
    // methods and Load make, once the records and the indexes show it and before the save.
    RosterChanges& Changes() { return m_changes; }

    // Keeps the roster on a PostgreSQL server (a libpq connection string or URI) instead of the
    // file, from the next Load on. Each mutation method is then one transaction on the server,
    // made in memory only once it committed: one that fails changes nothing, and SaveFailure()
    // and LastRefusal() tell why. Other desks' changes come in through FollowServer.
    void UseServer(const std::string& address);
    bool OnServer() const { return m_server != nullptr; }
    // Returns what the user knows the roster by: the file's path, or the server's address without a password.
    std::string RosterName() const;
    // These tell whether the server can be reached now, and the connection's socket to watch (-1 when not).
    bool ServerReachable() const;
    int ServerSocket() const;
    // Tells why the server could not be reached, when it cannot.
    const StoreFailure& ServerFailure() const { return m_serverFailure; }
    // Reads what the server sent and applies the changes other desks made since this desk last
    // looked, each told to Changes(). It returns false when the connection was lost.
    bool FollowServer();
    // After the connection was lost, this connects again and catches up with what was missed (or
    // reads the roster again when it missed too much). It returns false while the server cannot
    // be reached.
    bool Reconnect();

    // On a server roster, these give the row behind a record, and where a row is now (-1 when
    // it is gone or is no longer the same student).
    ServerRow RowAt(int position) const;
    int PositionOfRow(const ServerRow& row) const;
    // The last command on the server went one of these ways.
    enum class Refusal { None, Conflict, Refused, Unreachable, Unknown };
    Refusal LastRefusal() const { return m_refusal; }
    // These return the rows the last command put in or changed, as it committed them, and the
    // trash batch the last Delete All left and how many students went into it.
    const std::vector<ServerRow>& LastRows() const { return m_lastRows; }
    std::int64_t LastBatch() const { return m_lastBatch; }
    std::size_t LastCleared() const { return m_lastCleared; }
    // Only a server roster uses these. They change a row still at its version, take out the rows at
    // the versions given (all or none), put a row taken out back at its place, and put back what a
    // Delete All moved to the trash.
    bool ReplaceRow(const ServerRow& row, const StudentRecord& record);
    bool EraseRows(const std::vector<ServerRow>& rows);
    bool InsertRow(const ServerRow& row, const StudentRecord& record);
    bool RestoreAll(std::int64_t batch);

    char m_szPath[1024];
    RecordArray m_records;

private:
    IndexLayout m_indexLayout;  // It comes before the indexes, which are made with it.
    AgeIndex m_ageIndex{m_records, {}, m_indexLayout};
    GpaIndex m_gpaIndex{m_records, {}, m_indexLayout};
    TextIndex m_nameIndex{m_records, {&StudentRecord::szName}, m_indexLayout};
    TextIndex m_cityIndex{m_records, {&StudentRecord::szCity}, m_indexLayout};
    TextIndex m_countryIndex{m_records, {&StudentRecord::szCountry}, m_indexLayout};

    // Builds the indexes of m_records: beside the caller for a large roster, else at once.
    void StartIndexBuild();
    // Does what Load does, but tells no one.
    int ReadFile();
    void BuildIndexes();
    bool CanReplaceFile();
    bool FileKnownToMatch();
    // Does Delete All's part: the file goes to the Trash and its path is left free. It returns
    // false when the file stays.
    bool TrashFile();
    void ForgetFile();
    void ClearIndexes();
    // Brings the indexes up to a change that m_records show now, and then tells everyone listening.
    void Follow(const RosterChange& change);
    void UpdateIndexes(const RosterChange& change);
    // The flag stays false while the indexes lack records that m_records holds (a build ran out of memory).
    bool m_indexesComplete = true;

    RosterPlace m_place;
    std::optional<std::string> m_placeOf;  // m_place was found for this path.

    StoreFailure m_loadFailure;
    StoreFailure m_saveFailure;
    // The store remembers the file as it last read or wrote it (absent: it left none), and how many
    // records it then held. No save writes over any other file.
    RosterFile::Identity m_file;
    std::size_t m_fileRecords = 0;
    // The flag tells whether that file holds exactly m_records' first m_fileRecords records. It is
    // false after a write that failed or a read that dropped part of it, so that the next save
    // rewrites it.
    bool m_fileMatches = true;
    // The Trash entry Delete All last made in this run stays here, so that a Redo gives it no second copy.
    std::shared_ptr<const Trash::Entry> m_trashed;

    RosterChanges m_changes;

    // The server's side lives in StudentStoreServer.cpp.
    int LoadFromServer();
    bool AppendOnServer(const StudentRecord* records, std::size_t count);
    bool ReplaceOnServer(int position, const StudentRecord& record);
    bool ClearOnServer();
    // The history does these on a server by the rows (InsertRow, EraseRows, RestoreAll), never by position.
    [[noreturn]] static void NotByPosition();
    bool InsertOnServer(int, const StudentRecord&) { NotByPosition(); }
    bool EraseLastOnServer(std::size_t) { NotByPosition(); }
    bool ReplaceAllOnServer(RecordArray) { NotByPosition(); }
    bool CatchUp();
    template <class Outcome> bool Finish(const Outcome& outcome);
    void ApplyLogged(const struct LoggedChange& change);
    // These change the records as the server's rows did, with the indexes and rows beside them,
    // and tell of the change.
    void AppliedAppend(const StudentRecord* records, const ServerRow* rows, std::size_t count);
    void AppliedReplace(std::size_t position, const StudentRecord& record, const ServerRow& row);
    void AppliedErase(std::size_t position);
    void AppliedInsert(std::size_t position, const StudentRecord& record, const ServerRow& row);
    void AppliedTruncate(std::size_t count);
    void AppliedReload(RecordArray records, std::vector<ServerRow> rows);

    // Copies share it, as they show the same roster.
    std::shared_ptr<ServerRoster> m_server;
    std::vector<ServerRow> m_rows;  // The rows lie beside m_records, in place order.
    std::int64_t m_seq = 0;         // The last log entry applied has this number.
    StoreFailure m_serverFailure;
    Refusal m_refusal = Refusal::None;
    std::vector<ServerRow> m_lastRows;
    std::int64_t m_lastBatch = 0;
    std::size_t m_lastCleared = 0;
};

extern CStudentStore g_store;
