// ServerRoster keeps the roster on a PostgreSQL server: it holds the connection, makes the tables
// on first use, reads the whole roster at once, runs each command as one transaction with its entry
// in the change log, and reads the log back for the changes other desks made. It knows rows and
// records, not the store's indexes; CStudentStore holds one when its roster lives on a server.
#pragma once

#include "RecordArray.h"
#include "ServerRecord.h"
#include "StoreFailure.h"
#include "StudentRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct pg_conn;

// The log tells each committed command like this, with the rows it put in or changed as they are
// now (in place order); rows removed since are simply missing.
struct LoggedChange {
    enum class Scope { Rows, Cleared, Restored };
    std::int64_t seq = 0;
    Scope scope = Scope::Rows;
    std::vector<std::int64_t> removedPlaces;
    std::vector<ServerRow> rows;
    RecordArray records;  // The records lie beside rows.
};

class ServerRoster {
public:
    // The tables' layout has this version; a server that holds a later one is left alone.
    static constexpr int kSchemaVersion = 1;

    explicit ServerRoster(std::string address);
    ~ServerRoster();
    ServerRoster(const ServerRoster&) = delete;
    ServerRoster& operator=(const ServerRoster&) = delete;

    // Returns the address as the user gave it, for messages, with libpq's words for a password left out.
    std::string Shown() const;
    bool Connected() const;
    // Returns the connection's socket, to watch for the server's notices; it is -1 while not connected.
    int Socket() const;

    // Connects (again), makes the tables when they are missing, and listens for changes.
    bool Connect(StoreFailure& failure);
    // Does the same with the waiting for the server on a thread of its own, for a caller that
    // must not wait (a window whose server went away). The first call starts it, and each later
    // one is false (failure: "still trying") until it ended, then gives what Connect gives.
    bool ConnectBeside(StoreFailure& failure);
    void Disconnect();

    // Loads the whole roster as it stood at one moment, and the last log entry it holds.
    bool Load(RecordArray& records, std::vector<ServerRow>& rows, std::int64_t& seq, StoreFailure& failure);
    // Reads what the server sent and gives the highest change it announced (0: none). It
    // returns false when the connection was lost.
    bool Notices(std::int64_t& announced);

    enum class CatchUp { Changes, Reload, Failed };
    // Returns the changes logged after seq, or Reload when the log no longer reaches back to
    // seq or holds more than are worth replaying.
    CatchUp ChangesAfter(std::int64_t seq, std::vector<LoggedChange>& changes, StoreFailure& failure);

    // An outcome tells what became of a command.
    struct Outcome {
        enum class Kind {
            Done,         // It was committed as log entry seq.
            Conflict,     // A row it names is no longer as this desk showed it; nothing was changed.
            Refused,      // The server would not make it (failure tells why); nothing was changed.
            Unreachable,  // The server could not be reached; nothing was changed.
            Unknown,      // The connection was lost at COMMIT and could not be had back to ask.
        };
        Outcome() = default;
        explicit Outcome(Kind kind_, StoreFailure failure_ = {}) : kind(kind_), failure(std::move(failure_)) {}
        Kind kind = Kind::Refused;
        std::int64_t seq = 0;
        std::vector<ServerRow> rows;  // The rows the command put in or changed come back as committed.
        std::int64_t batch = 0;       // After a Clear, the trash keeps the rows under this batch.
        std::size_t count = 0;        // After a Clear, this many rows went.
        StoreFailure failure;
    };
    // Puts the records in at the end of the roster.
    Outcome Append(const StudentRecord* records, std::size_t count);
    // Changes the row, if it is still at row.version.
    Outcome Replace(const ServerRow& row, const StudentRecord& record);
    // Takes the rows out, all of them at the versions given, or none.
    Outcome Erase(const std::vector<ServerRow>& rows);
    // Puts a row that was taken out back at its place, under its id.
    Outcome Insert(const ServerRow& row, const StudentRecord& record);
    // Moves every row into the trash.
    Outcome Clear();
    // Puts the trash's batch back.
    Outcome Restore(std::int64_t batch);

    // A test's hook is called at each step of a command's transaction (before and after its
    // COMMIT is sent), where a test may cut the connection or stop the server.
    enum class Step { BeforeCommit, CommitSent };
    static inline std::function<void(Step, const std::string& commandId)> testStep;

private:
    class Transaction;
    struct Attempt;
    // Loads the client library if nothing has yet. Returns false, with failure set, when it cannot
    // be loaded.
    static bool ClientLoaded(StoreFailure& failure);
    bool Adopt(pg_conn* connection, StoreFailure& failure);
    Outcome Run(const char* command, const std::function<bool(Transaction&)>& body);
    bool EnsureSchema(StoreFailure& failure);
    // Tells, after the connection broke at COMMIT, whether the command's log entry is there.
    Outcome Resolve(const std::string& commandId, Outcome outcome);

    std::string m_address;
    std::string m_desk;
    pg_conn* m_connection = nullptr;
    std::shared_ptr<Attempt> m_attempt;
};
