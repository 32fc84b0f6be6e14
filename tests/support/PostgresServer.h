// Each test gets a PostgreSQL server of its own: a fresh cluster in a temporary folder, reached
// only on a Unix socket in that folder (no TCP port), run as the user nobody because the server
// refuses to run as root. It is stopped and removed when the object goes. The temporary home has
// already taken every variable out of the environment that could lead libpq to another server.
#pragma once

#include <string>

class PostgresServer {
public:
    // Makes the cluster and starts the server, and ends the program when either fails.
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Returns the folder that holds the server's socket.
    const std::string& SocketFolder() const { return m_folder; }
    // Returns a libpq connection string for the database as the user (the cluster's superuser by default).
    std::string Address(const std::string& database, const std::string& user = kSuperuser) const;
    // Makes a database of its own for a test, empty.
    std::string NewDatabase(const std::string& name);

    // Runs pg_ctl stop in the mode given ("fast", "immediate"); Start brings it back on the same socket.
    void Stop(const char* mode = "fast");
    void Start();
    bool Running() const { return m_running; }

    // Runs sql as the superuser in the database, and returns the first column of the first row,
    // or the error text after "ERROR: " when it failed.
    std::string Sql(const std::string& database, const std::string& sql) const;

    static constexpr const char* kSuperuser = "quillmere_admin";

private:
    std::string m_folder;
    bool m_running = false;
};
