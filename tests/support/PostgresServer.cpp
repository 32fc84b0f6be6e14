/*
 * Runs a throwaway PostgreSQL cluster through initdb, pg_ctl and libpq. The constructor makes a
 * folder owned by nobody, has initdb fill it and calls Start; Stop and Start may then alternate on
 * the same data, and the destructor stops a running server before deleting the folder. The
 * server's programs run through RunAsNobody and append to one log there, which is quoted when a
 * step fails. Setup failures end the process through Fail, whereas Sql hands its error back as
 * text.
 */
#include "PostgresServer.h"

#include "AsNobody.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "test server: %s\n", what.c_str());
    std::_Exit(3);
}

// Runs the server's program as nobody, waits for it, and returns its exit status.
int RunAsNobody(const std::vector<std::string>& arguments, const std::string& log)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The groups go before the user ID, because a process that has become nobody may no longer
        // change them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            std::_Exit(10);
        // The log is opened after the switch, so nobody owns it, and in append mode, so later runs
        // keep what earlier ones wrote.
        if (std::freopen(log.c_str(), "a", stdout) == nullptr || std::freopen(log.c_str(), "a", stderr) == nullptr)
            std::_Exit(11);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        // Only a failed execv gets here.
        std::_Exit(12);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit status; 128 makes callers see a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string Log(const std::string& folder)
{
    return folder + "/server.log";
}

std::string ReadLog(const std::string& folder)
{
    std::string text;
    if (FILE* file = std::fopen(Log(folder).c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

}  // namespace

PostgresServer::PostgresServer()
{
    // The name is short, because a socket's path may not exceed 107 bytes.
    std::string templ = "/tmp/quillmere-pg-XXXXXX";
    // mkdtemp fills in the X's in place, so templ holds the real name afterwards.
    if (!::mkdtemp(templ.data()))
        Fail("cannot make a folder");
    m_folder = templ;
    if (::chown(m_folder.c_str(), kNobody, kNobody) != 0 || ::chmod(m_folder.c_str(), 0700) != 0)
        Fail("cannot give the folder to nobody");
    const std::string data = m_folder + "/data";
    if (RunAsNobody(
            {std::string(kBin) + "initdb", "-D", data, "-U", kSuperuser, "-A", "trust", "-E", "UTF8", "--locale=C", "--no-sync"},
            Log(m_folder)) != 0)
        Fail("initdb failed:\n" + ReadLog(m_folder));
    Start();
}

PostgresServer::~PostgresServer()
{
    // A server the test has already stopped is skipped, since pg_ctl stop would fail and end the
    // program.
    if (m_running)
        Stop("immediate");
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void PostgresServer::Start()
{
    // There is no TCP at all: the socket in the folder is the only way in.
    const std::string options = "-k " + m_folder + " -c listen_addresses='' -c fsync=off -c max_connections=60";
    // With -w, pg_ctl returns once the server accepts connections, or fails after 60 seconds.
    if (RunAsNobody({std::string(kBin) + "pg_ctl", "start", "-w", "-t", "60", "-D", m_folder + "/data", "-l", Log(m_folder), "-o",
                     options},
                    Log(m_folder)) != 0)
        Fail("the server did not start:\n" + ReadLog(m_folder));
    m_running = true;
}

void PostgresServer::Stop(const char* mode)
{
    if (RunAsNobody({std::string(kBin) + "pg_ctl", "stop", "-w", "-t", "60", "-D", m_folder + "/data", "-m", mode},
                    Log(m_folder)) != 0)
        Fail("the server did not stop:\n" + ReadLog(m_folder));
    m_running = false;
}

std::string PostgresServer::Address(const std::string& database, const std::string& user) const
{
    return "host=" + m_folder + " dbname=" + database + " user=" + user;
}

std::string PostgresServer::Sql(const std::string& database, const std::string& sql) const
{
    PGconn* connection = PQconnectdb(Address(database).c_str());
    // By default libpq prints notices to stderr, such as the one for dropping a database that does
    // not exist.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    std::string answer;
    if (PQstatus(connection) != CONNECTION_OK) {
        answer = std::string("ERROR: ") + PQerrorMessage(connection);
    } else {
        PGresult* result = PQexec(connection, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            answer = std::string("ERROR: ") + PQresultErrorMessage(result);
        else if (PQntuples(result) > 0 && PQnfields(result) > 0)
            answer = PQgetvalue(result, 0, 0);
        // PQgetvalue's text belongs to the result, so it is copied into answer before this.
        PQclear(result);
    }
    PQfinish(connection);
    return answer;
}

std::string PostgresServer::NewDatabase(const std::string& name)
{
    // The two statements go separately because neither may run in a transaction block. The name is
    // unquoted here, where PostgreSQL folds it to lower case, but Address passes it as written: it
    // must be a plain lower-case identifier.
    Sql("postgres", "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    const std::string made = Sql("postgres", "CREATE DATABASE " + name);
    if (made.rfind("ERROR", 0) == 0)
        Fail(made);
    return Address(name);
}
