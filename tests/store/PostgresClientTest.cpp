// The PostgreSQL client library stays out of a process until a server roster needs it.
#include "RosterFixture.h"

#include "ServerRoster.h"

#include <fstream>
#include <string>

namespace {

bool ClientLibraryMapped()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/libpq.so") != std::string::npos)
            return true;
    return false;
}

class PostgresClientTest : public RosterFixture {};

}  // namespace

TEST_F(PostgresClientTest, ARosterFileNeverLoadsTheClientLibraryAndAServerRosterDoes)
{
    WriteFile(Bytes({Student("Ana", 20, "Lima", "Peru", 3.5)}));
    {
        CStudentStore store(m_path);
        const StudentRecord added = Student("Bo", 21, "Oslo", "Norway", 3.0);
        ASSERT_TRUE(store.AppendRecords(&added, 1));
        ASSERT_EQ(store.m_records.size(), 2u);
    }
    EXPECT_FALSE(ClientLibraryMapped());

    // Showing a server's address already needs the library, which reads the address.
    EXPECT_EQ(ServerRoster("host=/nowhere dbname=school password=secret").Shown(), "dbname=school host=/nowhere");
    EXPECT_TRUE(ClientLibraryMapped());
}
