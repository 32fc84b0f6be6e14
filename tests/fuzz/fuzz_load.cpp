// Feeds arbitrary bytes to the loader as a data file, then checks that the store
// describes exactly the whole records in it and writes them back byte for byte.
#include "RosterFolder.h"
#include "StudentStore.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

// Syncing is no part of what is fuzzed, and waiting for the disk would cap the target at a few
// dozen runs a second. Defined here, this fsync wins over the C library's for the store linked
// into this program.
extern "C" int fsync(int)
{
    return 0;
}

namespace {

const std::string& RosterPath()
{
    static const RosterFolder folder;
    static const std::string path = folder.Path();
    return path;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

template <class Index> void CheckCovers(const Index& index, std::size_t records)
{
    std::vector<int> seen(records, 0);
    for (const auto& entry : index) {
        const PositionList positions = entry.Positions();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const int32_t p = positions[i];
            Check(p >= 0 && static_cast<std::size_t>(p) < records);
            Check(i == 0 || positions[i - 1] < p);
            ++seen[p];
        }
    }
    for (int count : seen)
        Check(count == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string& path = RosterPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CStudentStore store(path);
    const std::size_t whole = size / sizeof(StudentRecord);
    Check(store.m_records.size() == whole);
    Check(!store.LoadFailure().Failed());
    Check(std::memcmp(store.m_records.data(), data, whole * sizeof(StudentRecord)) == 0);

    CheckCovers(store.Ages(), whole);
    CheckCovers(store.Gpas(), whole);
    CheckCovers(store.Names(), whole);
    CheckCovers(store.Cities(), whole);
    CheckCovers(store.Countries(), whole);
    for (std::size_t p = 0; p < whole; ++p) {
        const StudentRecord& r = store.m_records[p];
        auto holds = [&](const PositionList& list) {
            for (int32_t q : list)
                if (static_cast<std::size_t>(q) == p)
                    return true;
            return false;
        };
        Check(holds(store.LookupAge(r.nAge)));
        Check(holds(store.LookupGPA(r.dGPA)));
        Check(holds(store.LookupName(FieldText(r.szName))));
        Check(holds(store.LookupCity(FieldText(r.szCity))));
        Check(holds(store.LookupCountry(FieldText(r.szCountry))));
    }

    Check(store.Save(true) == static_cast<int>(whole));
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Check(written.size() == whole * sizeof(StudentRecord));
    Check(std::memcmp(written.data(), data, written.size()) == 0);
    return 0;
}
