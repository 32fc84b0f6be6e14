// These test a roster on a real PostgreSQL server of the test's own, opened by several desks (stores)
// at once: every command at one desk reaches the others through the change log, a row another desk
// changed is never overwritten, and a lost server or connection loses no change and makes none twice.
#include "IndexCheck.h"
#include "PostgresServer.h"
#include "Students.h"
#include "TemporaryHome.h"

#include "RosterHistory.h"
#include "ServerRoster.h"
#include "StudentStore.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

PostgresServer& Server()
{
    static PostgresServer server;
    return server;
}

// A desk is a store on the server and its Undo and Redo.
struct Desk {
    explicit Desk(const std::string& address)
    {
        store.UseServer(address);
        store.Load();
        store.Changes().Listen([this](const RosterChange& change) { told.push_back(change.kind); });
    }
    CStudentStore store;
    RosterHistory history{store};
    std::vector<RosterChange::Kind> told;
};

// Returns the students as the server's table holds them, read by a desk of their own.
RecordArray TableOf(const std::string& address)
{
    CStudentStore reader;
    reader.UseServer(address);
    reader.Load();
    EXPECT_FALSE(reader.LoadFailure().Failed()) << reader.LoadFailure().reason;
    return reader.m_records;
}

// Follows the server's notices until the desk's records are those given (at most a few seconds).
::testing::AssertionResult FollowsTo(Desk& desk, const RecordArray& expected)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Bytes(desk.store.m_records) != Bytes(expected)) {
        if (std::chrono::steady_clock::now() > until)
            return ::testing::AssertionFailure()
                   << "the desk shows " << desk.store.m_records.size() << " students where the server holds " << expected.size();
        pollfd watched{desk.store.ServerSocket(), POLLIN, 0};
        ::poll(&watched, 1, 50);
        if (!desk.store.FollowServer())
            return ::testing::AssertionFailure() << "the connection was lost";
    }
    return IndexesMatchRecords(desk.store);
}

// Reconnects the store, the connection made on a thread beside, within a few seconds.
bool Reconnects(CStudentStore& store)
{
    for (int i = 0; i < 500; ++i) {
        if (store.Reconnect())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string Name(const StudentRecord& record)
{
    return std::string(FieldText(record.szName));
}

class ServerRosterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
        m_database = "t_" + name;
        address = Server().NewDatabase(m_database);
    }
    void TearDown() override { ServerRoster::testStep = nullptr; }
    std::string Sql(const std::string& sql) const { return Server().Sql(m_database, sql); }

    std::string address;
    std::string m_database;
};

TEST_F(ServerRosterTest, TablesAreMadeOnFirstUseWithTheirLayoutVersion)
{
    Desk first(address);
    EXPECT_FALSE(first.store.LoadFailure().Failed()) << first.store.LoadFailure().reason;
    EXPECT_EQ(Sql("SELECT schema_version FROM quillmere.state"), "1");
    ASSERT_TRUE(first.history.Add(Student("Ada", 20, "Pune", "India", 3.5)));
    Desk second(address);
    EXPECT_EQ(Bytes(second.store.m_records), Bytes(first.store.m_records));
    EXPECT_EQ(Sql("SELECT count(*) FROM quillmere.students"), "1");
}

TEST(ServerAddressTest, ThePasswordIsNeverShown)
{
    for (const std::string address :
         {"postgresql://desk:s3cret@dbhost/school", "host=dbhost password=s3cret dbname=school",
          "host=dbhost password='s3cret and more' dbname=school", "postgresql://dbhost/school?password=s3cret"}) {
        CStudentStore store;
        store.UseServer(address);
        const std::string shown = store.RosterName();
        EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
        EXPECT_NE(shown.find("dbhost"), std::string::npos) << shown;
        EXPECT_NE(shown.find("school"), std::string::npos) << shown;
    }
}

TEST_F(ServerRosterTest, ALaterLayoutIsLeftAlone)
{
    {
        Desk first(address);
    }
    Sql("UPDATE quillmere.state SET schema_version = 2");
    Desk desk(address);
    EXPECT_TRUE(desk.store.LoadFailure().Failed());
    EXPECT_NE(desk.store.LoadFailure().reason.find("later Quillmere"), std::string::npos);
}

TEST_F(ServerRosterTest, RecordsComeBackByteForByte)
{
    std::vector<StudentRecord> records;
    records.push_back(WithReservedBytes(Student("Worn", 30, "Pune", "India", 2.0)));
    StudentRecord tails = Student("", 0, "", "", -0.0);
    SetField(tails.szName, std::string("O'Brien\0left over", 17));
    SetField(tails.szCity, std::string(31, 'c'));
    tails.szCountry[31] = 'z';
    records.push_back(tails);
    records.push_back(Student("\xc3\xa9l\xc3\xa8ve", 100, "Z\xfcrich", "\xff\xfe", 5.0));
    Desk desk(address);
    ASSERT_TRUE(desk.history.Import(RecordArray(records.begin(), records.end()))) << desk.store.SaveFailure().reason;
    EXPECT_EQ(Bytes(desk.store.m_records), Bytes(records));
    EXPECT_EQ(Bytes(TableOf(address)), Bytes(records));
    EXPECT_TRUE(std::signbit(TableOf(address)[1].dGPA));
}

TEST_F(ServerRosterTest, MaliciousTextsAreOnlyData)
{
    const std::vector<std::string> texts = {"'; DROP TABLE quillmere.students; --", "\"\\'", "$1 %s \\x00",
                                            "Robert'); DELETE FROM quillmere.log;--", std::string("a\0'; DROP", 9)};
    Desk desk(address);
    for (const std::string& text : texts) {
        StudentRecord record{};
        SetField(record.szName, text.substr(0, 31));
        SetField(record.szCity, text.substr(0, 31));
        SetField(record.szCountry, text.substr(0, 31));
        record.nAge = 1;
        record.dGPA = 1.0;
        ASSERT_TRUE(desk.history.Add(record)) << desk.store.SaveFailure().reason;
        ASSERT_TRUE(desk.history.Edit(static_cast<int>(desk.store.m_records.size() - 1), record));
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM quillmere.students"), std::to_string(texts.size()));
    EXPECT_EQ(Bytes(TableOf(address)), Bytes(desk.store.m_records));
}

TEST_F(ServerRosterTest, WhatTheTableCannotHoldIsRefusedAndNothingChanges)
{
    Desk desk(address);
    StudentRecord tooLong = Student(std::string(32, 'n'), 20, "Pune", "India", 2.0);
    for (const StudentRecord& record : {Student("Old", 101, "Pune", "India", 2.0),
                                        Student("NaN", 20, "Pune", "India", std::numeric_limits<double>::quiet_NaN()),
                                        Student("Neg", 20, "Pune", "India", -0.5), tooLong}) {
        EXPECT_FALSE(desk.history.Add(record));
        EXPECT_EQ(desk.store.LastRefusal(), CStudentStore::Refusal::Refused);
        EXPECT_FALSE(desk.store.SaveFailure().reason.empty());
    }
    EXPECT_TRUE(desk.store.m_records.empty());
    EXPECT_FALSE(desk.history.NextUndo());
    // The table guards itself too, whoever writes to it.
    EXPECT_EQ(Sql("INSERT INTO quillmere.students (place, name, age, city, country, gpa) VALUES (1, 'x', 101, 'y', "
                  "'z', 1)")
                  .rfind("ERROR", 0),
              0u);
    EXPECT_EQ(Sql("INSERT INTO quillmere.students (place, name, age, city, country, gpa) VALUES (1, 'x', 1, 'y', "
                  "'z', 'NaN')")
                  .rfind("ERROR", 0),
              0u);
    EXPECT_EQ(Sql("INSERT INTO quillmere.students (place, name, age, city, country, gpa) VALUES (1, 'a\\000b'::bytea, "
                  "1, 'y', 'z', 1)")
                  .rfind("ERROR", 0),
              0u);
}

// After each step at one desk, the others follow: they show what the server holds, by the
// incremental steps (never reading the roster again), with their indexes as a fresh build's.
TEST_F(ServerRosterTest, EveryCommandAtOneDeskIsSeenAtTheOthers)
{
    Desk a(address), b(address), c(address);
    const std::vector<StudentRecord> imported = ManyStudents(5);
    const std::vector<std::pair<const char*, std::function<bool()>>> steps = {
        {"Add", [&] { return a.history.Add(Student("Ada", 20, "Pune", "India", 3.5)); }},
        {"Simulate", [&] { return a.history.Simulate(7); }},
        {"Import", [&] { return a.history.Import(RecordArray(imported.begin(), imported.end())); }},
        {"Edit", [&] { return a.history.Edit(3, Student("Edited", 44, "Oslo", "Norway", 4.0)); }},
        {"Delete", [&] { return a.history.Delete(2); }},
        {"Undo Delete", [&] { return a.history.Undo(); }},
        {"Undo Edit", [&] { return a.history.Undo(); }},
        {"Undo Import", [&] { return a.history.Undo(); }},
        {"Redo Import", [&] { return a.history.Redo(); }},
        {"Delete at another desk", [&] { return b.history.Delete(0); }},
        {"Undo there", [&] { return b.history.Undo(); }},
        {"Edit at a third", [&] { return c.history.Edit(100, Student("Third", 3, "Rome", "Italy", 1.0)); }},
        {"Delete the last", [&] { return a.history.Delete(static_cast<int>(a.store.m_records.size() - 1)); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(step()) << a.store.SaveFailure().reason << b.store.SaveFailure().reason;
        const RecordArray table = TableOf(address);
        for (Desk* desk : {&a, &b, &c})
            ASSERT_TRUE(FollowsTo(*desk, table));
    }
    for (Desk* desk : {&a, &b, &c})
        for (RosterChange::Kind kind : desk->told)
            EXPECT_NE(kind, RosterChange::Kind::Reloaded) << "a desk read the whole roster for one change";

    // Delete All and its Undo and Redo reach every desk as well.
    for (const char* name : {"Delete All", "Undo Delete All", "Redo Delete All"}) {
        SCOPED_TRACE(name);
        const bool made = std::string(name) == "Delete All"        ? a.history.DeleteAll()
                          : std::string(name) == "Undo Delete All" ? a.history.Undo()
                                                                   : a.history.Redo();
        ASSERT_TRUE(made) << a.store.SaveFailure().reason;
        const RecordArray table = TableOf(address);
        for (Desk* desk : {&a, &b, &c})
            ASSERT_TRUE(FollowsTo(*desk, table));
    }
    EXPECT_TRUE(a.store.m_records.empty());
}

TEST_F(ServerRosterTest, AnEditOfARowAnotherDeskChangedIsRefusedAndTheRowShownAsItIs)
{
    Desk a(address), b(address);
    ASSERT_TRUE(a.history.Add(Student("Ada", 20, "Pune", "India", 3.5)));
    ASSERT_TRUE(FollowsTo(b, TableOf(address)));
    ASSERT_TRUE(a.history.Edit(0, Student("Ada at A", 21, "Pune", "India", 3.5)));
    // B has not seen A's edit yet, so its own is refused, and it then shows A's.
    EXPECT_FALSE(b.history.Edit(0, Student("Ada at B", 22, "Pune", "India", 3.5)));
    EXPECT_EQ(b.store.LastRefusal(), CStudentStore::Refusal::Conflict);
    EXPECT_NE(b.store.SaveFailure().reason.find("another desk"), std::string::npos);
    EXPECT_EQ(Name(b.store.m_records[0]), "Ada at A");
    EXPECT_EQ(Name(TableOf(address)[0]), "Ada at A");
    EXPECT_EQ(b.history.NextUndo(), std::nullopt);
}

TEST_F(ServerRosterTest, ADeleteOfARowAnotherDeskChangedIsRefused)
{
    Desk a(address), b(address);
    ASSERT_TRUE(a.history.Add(Student("Ada", 20, "Pune", "India", 3.5)));
    ASSERT_TRUE(FollowsTo(b, TableOf(address)));
    ASSERT_TRUE(a.history.Edit(0, Student("Kept", 21, "Pune", "India", 3.5)));
    EXPECT_FALSE(b.history.Delete(0));
    EXPECT_EQ(b.store.LastRefusal(), CStudentStore::Refusal::Conflict);
    EXPECT_EQ(Name(TableOf(address).at(0)), "Kept");
    EXPECT_EQ(Name(b.store.m_records.at(0)), "Kept");
}

TEST_F(ServerRosterTest, AnUndoOverAnotherDesksChangeIsRefusedAndStaysOnOffer)
{
    Desk a(address), b(address);
    ASSERT_TRUE(a.history.Add(Student("Ada", 20, "Pune", "India", 3.5)));
    ASSERT_TRUE(a.history.Edit(0, Student("Ada 2", 20, "Pune", "India", 3.5)));
    ASSERT_TRUE(FollowsTo(b, TableOf(address)));
    ASSERT_TRUE(b.history.Edit(0, Student("Ada at B", 20, "Pune", "India", 3.5)));
    // Neither the Edit nor (below it) the Add can be undone over B's change.
    EXPECT_FALSE(a.history.Undo());
    EXPECT_EQ(a.store.LastRefusal(), CStudentStore::Refusal::Conflict);
    EXPECT_EQ(a.history.NextUndo(), RosterCommand::Edit);
    EXPECT_EQ(Name(a.store.m_records[0]), "Ada at B");
    // Nor is an added student another desk changed taken away by Undo Add.
    ASSERT_TRUE(a.history.Add(Student("Bo", 20, "Pune", "India", 3.5)));
    ASSERT_TRUE(FollowsTo(b, TableOf(address)));
    ASSERT_TRUE(b.history.Edit(1, Student("Bo at B", 20, "Pune", "India", 3.5)));
    EXPECT_FALSE(a.history.Undo());
    EXPECT_EQ(a.history.NextUndo(), RosterCommand::Add);
    EXPECT_EQ(Name(TableOf(address).at(1)), "Bo at B");
    // A step of its own that nobody else touched still undoes.
    ASSERT_TRUE(a.history.Add(Student("Cy", 20, "Pune", "India", 3.5)));
    EXPECT_TRUE(a.history.Undo()) << a.store.SaveFailure().reason;
    EXPECT_EQ(TableOf(address).size(), 2u);
}

TEST_F(ServerRosterTest, DeleteAllKeepsTheRowsInTheTrashUntilUndoBringsThemBack)
{
    Desk a(address);
    ASSERT_TRUE(a.history.Simulate(3));
    const RecordArray before = a.store.m_records;
    ASSERT_TRUE(a.history.DeleteAll());
    EXPECT_EQ(Sql("SELECT count(*) FROM quillmere.students"), "0");
    EXPECT_EQ(Sql("SELECT count(*) FROM quillmere.trash_students"), "250");
    EXPECT_EQ(Sql("SELECT students FROM quillmere.trash"), "250");
    ASSERT_TRUE(a.history.Undo()) << a.store.SaveFailure().reason;
    EXPECT_EQ(Bytes(a.store.m_records), Bytes(before));
    EXPECT_EQ(Bytes(TableOf(address)), Bytes(before));
    EXPECT_EQ(Sql("SELECT count(*) FROM quillmere.trash_students"), "0");
}

// Makes the desks' role with the rights the README grants, no more.
void MakeDeskRole(const PostgresServer& server, const std::string& database, bool trash = true)
{
    for (const std::string& sql : std::vector<std::string>{
             std::string("DROP ROLE IF EXISTS desk_") + database, "CREATE ROLE desk_" + database + " LOGIN",
             "GRANT CONNECT ON DATABASE " + database + " TO desk_" + database, "REVOKE CREATE ON SCHEMA public FROM PUBLIC",
             "GRANT USAGE ON SCHEMA quillmere TO desk_" + database,
             "GRANT SELECT, INSERT, UPDATE, DELETE ON quillmere.state, quillmere.students, quillmere.log TO desk_" + database,
             "GRANT USAGE ON ALL SEQUENCES IN SCHEMA quillmere TO desk_" + database,
             trash ? "GRANT SELECT, INSERT, DELETE ON quillmere.trash, quillmere.trash_students TO desk_" + database
                   : std::string("SELECT 1")})
        ASSERT_EQ(server.Sql(database, sql).rfind("ERROR", 0), std::string::npos) << sql;
}

TEST_F(ServerRosterTest, TheDesksRoleNeedsNoRightToMakeTables)
{
    {
        Desk owner(address);
    }  // The schema's owner makes the tables once.
    MakeDeskRole(Server(), m_database);
    const std::string deskAddress = Server().Address(m_database, "desk_" + m_database);
    EXPECT_EQ(Sql("SELECT rolsuper OR rolcreatedb OR rolcreaterole FROM pg_roles WHERE rolname = 'desk_" + m_database + "'"),
              "f");
    Desk a(deskAddress), b(deskAddress);
    ASSERT_FALSE(a.store.LoadFailure().Failed()) << a.store.LoadFailure().reason;
    ASSERT_TRUE(a.history.Simulate(1)) << a.store.SaveFailure().reason;
    ASSERT_TRUE(a.history.Edit(4, Student("E", 1, "C", "D", 1.0))) << a.store.SaveFailure().reason;
    ASSERT_TRUE(a.history.Delete(5)) << a.store.SaveFailure().reason;
    ASSERT_TRUE(a.history.Undo()) << a.store.SaveFailure().reason;
    ASSERT_TRUE(a.history.DeleteAll()) << a.store.SaveFailure().reason;
    ASSERT_TRUE(a.history.Undo()) << a.store.SaveFailure().reason;
    ASSERT_TRUE(FollowsTo(b, TableOf(address)));
    EXPECT_EQ(b.store.m_records.size(), 250u);
    // It cannot make tables, so on a database without them it says so.
    const std::string empty = "empty_" + m_database;
    Server().NewDatabase(empty);
    Server().Sql(empty, "REVOKE CREATE ON SCHEMA public FROM PUBLIC");
    Server().Sql(empty, "REVOKE CREATE ON DATABASE " + empty + " FROM PUBLIC");
    Desk lost(Server().Address(empty, "desk_" + m_database));
    EXPECT_TRUE(lost.store.LoadFailure().Failed());
    EXPECT_EQ(lost.store.LoadFailure().operation, "make the roster's tables on the server");
}

TEST_F(ServerRosterTest, DeleteAllIsRefusedWhenTheTrashCannotTakeTheRows)
{
    {
        Desk owner(address);
    }
    MakeDeskRole(Server(), m_database, false);
    Desk a(Server().Address(m_database, "desk_" + m_database));
    ASSERT_TRUE(a.history.Simulate(2)) << a.store.SaveFailure().reason;
    EXPECT_FALSE(a.history.DeleteAll());
    EXPECT_EQ(a.store.LastRefusal(), CStudentStore::Refusal::Refused);
    EXPECT_EQ(a.store.m_records.size(), 250u);
    EXPECT_EQ(Sql("SELECT count(*) FROM quillmere.students"), "250");
}

TEST_F(ServerRosterTest, AStoppedServerRefusesCommandsAndTheDeskCatchesUpAfterItIsBack)
{
    Desk a(address), b(address);
    ASSERT_TRUE(a.history.Simulate(5));
    ASSERT_TRUE(FollowsTo(b, TableOf(address)));
    const RecordArray before = a.store.m_records;
    Server().Stop("immediate");
    EXPECT_FALSE(a.history.Add(Student("Lost", 1, "C", "D", 1.0)));
    EXPECT_EQ(a.store.LastRefusal(), CStudentStore::Refusal::Unreachable) << a.store.SaveFailure().reason;
    EXPECT_FALSE(a.store.ServerReachable());
    EXPECT_FALSE(a.store.Reconnect());
    EXPECT_EQ(Bytes(a.store.m_records), Bytes(before));
    EXPECT_EQ(a.history.NextUndo(), RosterCommand::Simulate);
    Server().Start();
    // B makes changes while A is away, and A then takes only those.
    ASSERT_TRUE(Reconnects(b.store));
    ASSERT_TRUE(b.history.Edit(10, Student("While away", 1, "C", "D", 1.0)));
    ASSERT_TRUE(b.history.Delete(20));
    a.told.clear();
    ASSERT_TRUE(Reconnects(a.store)) << a.store.ServerFailure().reason;
    EXPECT_EQ(Bytes(a.store.m_records), Bytes(TableOf(address)));
    EXPECT_EQ(a.told, (std::vector{RosterChange::Kind::Replaced, RosterChange::Kind::Erased}));
    EXPECT_TRUE(IndexesMatchRecords(a.store));
    ASSERT_TRUE(a.history.Add(Student("Back", 1, "C", "D", 1.0)));
}

TEST_F(ServerRosterTest, ADeskThatMissedTooMuchReadsTheRosterAgain)
{
    Desk a(address), b(address);
    Sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
        "pg_backend_pid()");
    ASSERT_TRUE(Reconnects(a.store));
    for (int i = 0; i < 2001; ++i)
        ASSERT_TRUE(a.store.AppendRecords(&ManyStudents(1)[0], 1));
    EXPECT_FALSE(b.store.FollowServer());
    ASSERT_TRUE(Reconnects(b.store));
    EXPECT_EQ(b.told.back(), RosterChange::Kind::Reloaded);
    EXPECT_EQ(Bytes(b.store.m_records), Bytes(TableOf(address)));
}

TEST_F(ServerRosterTest, AStatementTimeoutRefusesTheCommandAndChangesNothing)
{
    Desk a(address + " options='-c statement_timeout=300'");
    ASSERT_TRUE(a.history.Add(Student("Ada", 20, "Pune", "India", 3.5)));
    // Another session holds the row every command takes first.
    PGconn* holder = PQconnectdb(address.c_str());
    PQclear(PQexec(holder, "BEGIN"));
    PQclear(PQexec(holder, "SELECT * FROM quillmere.state FOR UPDATE"));
    EXPECT_FALSE(a.history.Edit(0, Student("Late", 20, "Pune", "India", 3.5)));
    EXPECT_EQ(a.store.LastRefusal(), CStudentStore::Refusal::Refused);
    EXPECT_NE(a.store.SaveFailure().reason.find("in time"), std::string::npos) << a.store.SaveFailure().reason;
    PQclear(PQexec(holder, "ROLLBACK"));
    PQfinish(holder);
    EXPECT_EQ(Name(TableOf(address)[0]), "Ada");
    EXPECT_TRUE(a.history.Edit(0, Student("On time", 20, "Pune", "India", 3.5)));
    EXPECT_EQ(Name(TableOf(address)[0]), "On time");
}

TEST_F(ServerRosterTest, AMultiHostAddressReachesTheServerThatIsUp)
{
    {
        Desk first(address);
    }
    const std::string nothing = TemporaryHome();  // This folder has no server's socket in it.
    for (const std::string& form : {"host=" + nothing + "," + Server().SocketFolder() + " dbname=" + m_database +
                                        " user=" + PostgresServer::kSuperuser + " target_session_attrs=read-write",
                                    "postgresql:///" + m_database + "?host=" + nothing + "," + Server().SocketFolder() +
                                        "&user=" + PostgresServer::kSuperuser + "&target_session_attrs=read-write"}) {
        SCOPED_TRACE(form);
        Desk desk(form);
        EXPECT_FALSE(desk.store.LoadFailure().Failed()) << desk.store.LoadFailure().reason;
        EXPECT_TRUE(desk.history.Add(Student("Up", 20, "Pune", "India", 3.5)));
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM quillmere.students"), "2");
}

// A cut is a command whose connection (or whole server, pg_ctl stop -m immediate) goes while it
// runs: before its COMMIT, nothing is made; once the COMMIT is made but its answer lost, the desk
// finds its entry and shows the change once.
struct Cut {
    const char* name;
    ServerRoster::Step step;
    bool made;
    bool serverStopped = false;  // It stops the whole server, not only the connection.
};

class ConnectionCutTest : public ServerRosterTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(ConnectionCutTest, EveryCommandIsMadeOnceOrNotAtAll)
{
    const Cut cut = GetParam();
    Desk a(address), b(address);
    ASSERT_TRUE(a.history.Simulate(11));
    const std::vector<StudentRecord> imported = ManyStudents(3);
    const std::vector<std::pair<const char*, std::function<bool()>>> commands = {
        {"Add", [&] { return a.history.Add(Student("Cut", 20, "Pune", "India", 3.5)); }},
        {"Edit", [&] { return a.history.Edit(7, Student("Cut", 20, "Pune", "India", 3.5)); }},
        {"Delete", [&] { return a.history.Delete(8); }},
        {"Import", [&] { return a.history.Import(RecordArray(imported.begin(), imported.end())); }},
        {"Simulate", [&] { return a.history.Simulate(12); }},
        {"Undo", [&] { return a.history.Undo(); }},
        {"Redo", [&] { return a.history.Redo(); }},
        {"Delete All", [&] { return a.history.DeleteAll(); }},
        {"Undo Delete All", [&] { return a.history.Undo(); }},
    };
    const std::string database = m_database;
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        ServerRoster::testStep = [&](ServerRoster::Step step, const std::string& commandId) {
            if (step != cut.step)
                return;
            if (cut.serverStopped) {
                Server().Stop("immediate");
            } else if (cut.made) {
                // The test waits for the COMMIT to be made, then loses its answer.
                const std::string logged = "SELECT count(*) FROM quillmere.log WHERE command_id = '" + commandId + "'";
                for (int i = 0; i < 500 && Server().Sql(database, logged) != "1"; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ::shutdown(a.store.ServerSocket(), SHUT_RDWR);
            } else {
                Server().Sql(database, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE state = 'idle in "
                                       "transaction' AND datname = current_database()");
            }
        };
        const RecordArray before = TableOf(address);
        const std::size_t logBefore = std::stoul(Sql("SELECT count(*) FROM quillmere.log"));
        const bool made = command();
        ServerRoster::testStep = nullptr;
        if (!Server().Running()) {
            Server().Start();
            ASSERT_TRUE(Reconnects(b.store));
        }
        const RecordArray after = TableOf(address);
        const std::size_t logged = std::stoul(Sql("SELECT count(*) FROM quillmere.log")) - logBefore;
        if (cut.made) {
            EXPECT_TRUE(made) << a.store.SaveFailure().reason;
            EXPECT_EQ(logged, 1u);
            ASSERT_TRUE(Reconnects(a.store));
            EXPECT_EQ(Bytes(a.store.m_records), Bytes(after));
        } else {
            EXPECT_FALSE(made);
            // With the whole server gone the desk cannot ask whether a COMMIT it sent was made,
            // and says so; the reconnection shows that it was not.
            if (cut.serverStopped)
                EXPECT_NE(a.store.LastRefusal(), CStudentStore::Refusal::None);
            else
                EXPECT_EQ(a.store.LastRefusal(), CStudentStore::Refusal::Unreachable);
            EXPECT_EQ(logged, 0u);
            EXPECT_EQ(Bytes(after), Bytes(before));
            EXPECT_EQ(Bytes(a.store.m_records), Bytes(before));
            // Once the connection is back, the same command goes through, once.
            ASSERT_TRUE(Reconnects(a.store));
            ASSERT_TRUE(command()) << a.store.SaveFailure().reason;
        }
        ASSERT_TRUE(FollowsTo(b, TableOf(address)));
        EXPECT_TRUE(IndexesMatchRecords(a.store));
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, ConnectionCutTest,
                         ::testing::Values(Cut{"BeforeCommit", ServerRoster::Step::BeforeCommit, false},
                                           Cut{"AnswerLost", ServerRoster::Step::CommitSent, true},
                                           Cut{"ServerStopped", ServerRoster::Step::BeforeCommit, false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// Four desks at once each add, edit and (one time in ten) delete, following the others as they
// go: at the end every desk shows the server's table, and every change was made once.
TEST_F(ServerRosterTest, FourBusyDesksEndEqualToTheTable)
{
    std::vector<std::unique_ptr<Desk>> desks;
    for (int i = 0; i < 4; ++i)
        desks.push_back(std::make_unique<Desk>(address));
    ASSERT_TRUE(desks[0]->history.Simulate(1));
    const RecordArray filled = TableOf(address);
    for (auto& desk : desks)
        ASSERT_TRUE(FollowsTo(*desk, filled));
    CrtRandom random(99);
    int added = 0, deleted = 0;
    for (int round = 0; round < 200; ++round) {
        Desk& desk = *desks[static_cast<std::size_t>(round % 4)];
        desk.store.FollowServer();
        const int size = static_cast<int>(desk.store.m_records.size());
        const int pick = random.Next() % 10;
        const int position = random.Next() % size;
        if (pick == 0) {
            if (desk.history.Delete(position))
                ++deleted;
        } else if (pick < 5) {
            if (desk.history.Add(Student("R" + std::to_string(round), round % 100, "C", "D", 1.0)))
                ++added;
        } else {
            desk.history.Edit(position, Student("E" + std::to_string(round), 5, "C", "D", 2.0));
        }
        // Only a conflict may refuse a command here.
        ASSERT_NE(desk.store.LastRefusal(), CStudentStore::Refusal::Unreachable);
        ASSERT_NE(desk.store.LastRefusal(), CStudentStore::Refusal::Refused) << desk.store.SaveFailure().reason;
    }
    const RecordArray table = TableOf(address);
    EXPECT_EQ(table.size(), static_cast<std::size_t>(250 + added - deleted));
    for (auto& desk : desks)
        ASSERT_TRUE(FollowsTo(*desk, table));
}

// This does the same at once: four desks on threads of their own, each making a change every 20
// ms for a few seconds while the others make theirs. Every change made shows once at every
// desk, and a command is only ever refused for a conflict.
TEST_F(ServerRosterTest, FourDesksAtOnceEndEqualToTheTable)
{
    {
        Desk filler(address);
        ASSERT_TRUE(filler.history.Simulate(5));
    }
    std::vector<std::unique_ptr<Desk>> desks;
    for (int i = 0; i < 4; ++i)
        desks.push_back(std::make_unique<Desk>(address));
    std::atomic<int> added{0}, deleted{0}, unexpected{0};
    std::vector<std::thread> threads;
    for (int d = 0; d < 4; ++d)
        threads.emplace_back([&, d] {
            Desk& desk = *desks[static_cast<std::size_t>(d)];
            CrtRandom random(static_cast<uint32_t>(d + 10));
            for (int i = 0; i < 100; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                desk.store.FollowServer();
                const int pick = random.Next() % 10;
                const int position = random.Next() % static_cast<int>(desk.store.m_records.size());
                const StudentRecord record = Student("D" + std::to_string(d) + "-" + std::to_string(i), 20, "C", "D", 2.0);
                if (pick == 0) {
                    if (desk.history.Delete(position))
                        ++deleted;
                } else if (pick < 5) {
                    if (desk.history.Add(record))
                        ++added;
                } else {
                    desk.history.Edit(position, record);
                }
                if (desk.store.LastRefusal() != CStudentStore::Refusal::None &&
                    desk.store.LastRefusal() != CStudentStore::Refusal::Conflict)
                    ++unexpected;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(unexpected, 0);
    const RecordArray table = TableOf(address);
    EXPECT_EQ(table.size(), static_cast<std::size_t>(250 + added - deleted));
    EXPECT_EQ(Sql("SELECT count(*) FROM quillmere.students"), std::to_string(250 + added - deleted));
    for (auto& desk : desks)
        ASSERT_TRUE(FollowsTo(*desk, table));
}

}  // namespace
