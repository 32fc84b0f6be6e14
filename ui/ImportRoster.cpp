/*
 * Appends the raw StudentRecord structs of a file to the roster on a server. The file is read
 * whole before the server is contacted, and the server's roster is loaded before the append, so a
 * failure at either step returns 1 with nothing added.
 */
#include "ImportRoster.h"

#include "RecordArray.h"
#include "StudentStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int ImportRosterFile(const std::string& path, const std::string& address)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) {
        std::fprintf(stderr, "quillmere: the roster file \"%s\" could not be read (%s)\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    // As the file store reads a roster: a partial record at the end is no student.
    RecordArray records(bytes.size() / sizeof(StudentRecord));
    // The bytes become records as they are, so the file must have this program's StudentRecord
    // layout. The division above rounds down: two and a half records' worth of bytes gives two,
    // and the copy stays within the bytes read.
    std::memcpy(records.data(), bytes.data(), records.size() * sizeof(StudentRecord));
    CStudentStore store;
    store.UseServer(address);
    store.Load();
    if (store.LoadFailure().Failed()) {
        std::fprintf(stderr, "quillmere: the roster on the server %s could not be read: could not %s (%s)\n",
                     store.RosterName().c_str(), store.LoadFailure().operation.c_str(), store.LoadFailure().reason.c_str());
        return 1;
    }
    // The count is taken before the append, so the message below tells the roster's earlier size.
    const std::size_t before = store.m_records.size();
    if (!store.AppendRecords(records.data(), records.size())) {
        std::fprintf(stderr, "quillmere: no student was added: could not %s (%s)\n", store.SaveFailure().operation.c_str(),
                     store.SaveFailure().reason.c_str());
        return 1;
    }
    std::printf("Added %zu students from \"%s\" to the %zu on the server %s.\n", records.size(), path.c_str(), before,
                store.RosterName().c_str());
    return 0;
}
