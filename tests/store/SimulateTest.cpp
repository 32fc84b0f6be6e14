/*
 * Pins down what SimulateStudents adds to a CStudentStore: 250 students per call, fixed by the
 * seed, put after the records already there and saved to the roster file. The tests look at three
 * things that must agree afterwards: the records in memory, the bytes of the file, and the
 * positions the store's indexes hold. The last two tests start from a roster with a partial record
 * at its end and from one that cannot be written.
 */
#include "RosterFixture.h"
#include "SimulateStudents.h"

#include <cstdlib>
#include <set>
#include <sys/stat.h>

namespace {

// Rounds to two decimals, so 2.2800000000000002 becomes "2.28"; snprintf stays within the buffer
// whatever the value.
std::string Gpa2(double gpa)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", gpa);
    return text;
}

class SimulateTest : public RosterFixture {};

}  // namespace

TEST_F(SimulateTest, SeedZeroGivesTheKnownFirstStudents)
{
    CStudentStore store(m_path);
    SimulateStudents(store, 0);
    ASSERT_EQ(store.m_records.size(), 250u);
    const StudentRecord& first = store.m_records[0];
    EXPECT_EQ(FieldText(first.szName), "MXWTP");
    EXPECT_EQ(first.nAge, 20);
    // The comparison is exact, so the expected value repeats the arithmetic, a division and then
    // an addition, instead of the literal 4.65, which may be a neighbouring double.
    EXPECT_EQ(first.dGPA, 265 / 100.0 + 2.0);
    EXPECT_EQ(FieldText(first.szCity), "Delhi");
    EXPECT_EQ(FieldText(first.szCountry), "India");
    const StudentRecord& second = store.m_records[1];
    EXPECT_EQ(FieldText(second.szName), "YKDUY");
    EXPECT_EQ(second.nAge, 16);
    EXPECT_EQ(second.dGPA, 137 / 100.0 + 2.0);
    EXPECT_EQ(FieldText(second.szCity), "Mumbai");
    EXPECT_EQ(FieldText(second.szCountry), "India");

    // Nothing but the five fields is set.
    StudentRecord expected{};
    // Five bytes are copied without a terminator, because the zeroed record already supplies it.
    // The memcmp below then also catches stray bytes after a text's end.
    std::memcpy(expected.szName, "MXWTP", 5);
    std::memcpy(expected.szCity, "Delhi", 5);
    std::memcpy(expected.szCountry, "India", 5);
    expected.nAge = 20;
    expected.dGPA = first.dGPA;
    EXPECT_EQ(std::memcmp(&expected, &first, sizeof expected), 0);
}

TEST_F(SimulateTest, SameSeedSameBatchAndEveryValueInRange)
{
    CStudentStore a((m_dir / "a.bin").string()), b((m_dir / "b.bin").string());
    SimulateStudents(a, 7);
    SimulateStudents(b, 7);
    EXPECT_TRUE(SameBytes(Bytes(a.m_records), Bytes(b.m_records)));

    std::set<std::string> cities;
    std::set<std::string> gpaTexts;
    int nearestDiffers = 0;
    CStudentStore many((m_dir / "many.bin").string());
    // Sixty seeds give 15,000 students, enough for the 12 places and 300 GPAs counted below to
    // turn up.
    for (uint32_t seed = 0; seed < 60; ++seed)
        SimulateStudents(many, seed);
    std::set<double> seenGpas;
    for (const StudentRecord& r : many.m_records) {
        const std::string_view name = FieldText(r.szName);
        ASSERT_EQ(name.size(), 5u);
        for (char c : name)
            ASSERT_TRUE(c >= 'A' && c <= 'Z');
        ASSERT_GE(r.nAge, 15);
        ASSERT_LE(r.nAge, 22);
        ASSERT_GE(r.dGPA, 2.0);
        ASSERT_LT(r.dGPA, 5.0);
        cities.insert(std::string(FieldText(r.szCity)) + "/" + std::string(FieldText(r.szCountry)));
        // The insert succeeds just once per distinct GPA, so repeats do not raise the count. For
        // example, 28 / 100.0 + 2.0 is 2.2800000000000002, but its text "2.28" reads back as the
        // double 2.28.
        if (seenGpas.insert(r.dGPA).second && std::strtod(Gpa2(r.dGPA).c_str(), nullptr) != r.dGPA)
            ++nearestDiffers;
    }
    EXPECT_EQ(cities.size(), 12u);
    EXPECT_TRUE(cities.count("Bangalore/India") && cities.count("Wahsington/USA") && cities.count("Seatle/USA"));
    // The steps run from 2.00 to 4.99 in hundredths, which makes 300 values.
    ASSERT_EQ(seenGpas.size(), 300u);
    EXPECT_EQ(nearestDiffers, 54) << "GPAs whose two-decimal text reads back as another double";
    EXPECT_TRUE(seenGpas.count(2.2800000000000002));
    EXPECT_FALSE(seenGpas.count(2.28));
}

TEST_F(SimulateTest, AppendsAfterTheExistingRosterAndReloads)
{
    const std::vector<StudentRecord> old = {Student("Ann", 30, "Pune", "India", 1.0), Student("Ben", 31, "Pune", "India", 1.5)};
    WriteFile(Bytes(old));
    CStudentStore store(m_path);
    SimulateStudents(store, 3);
    ASSERT_EQ(store.m_records.size(), 252u);
    EXPECT_TRUE(SameBytes(Bytes(store.m_records).substr(0, 2 * sizeof(StudentRecord)), Bytes(old)));
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
    // The final load makes every index cover the new students.
    const StudentRecord& last = store.m_records.back();
    const PositionList holders = store.LookupName(FieldText(last.szName));
    EXPECT_FALSE(holders.empty());
    // Positions count from zero, so the last of 252 students is at 251. Names can repeat, so only
    // the last holder is fixed.
    EXPECT_EQ(holders.back(), 251);
    std::size_t covered = 0;
    for (const auto& entry : store.Countries())
        covered += entry.Positions().size();
    EXPECT_EQ(covered, 252u);
}

TEST_F(SimulateTest, TrailingPartialRecordIsDroppedNotAppendedAfter)
{
    // Three loose bytes follow one whole record. Appending behind them would shift the new records
    // by three bytes, so the file must end up as exactly 1 + 250 records.
    WriteFile(Bytes({Student("Ann", 30, "Pune", "India", 1.0)}) + "xyz");
    CStudentStore store(m_path);
    SimulateStudents(store, 3);
    ASSERT_EQ(store.m_records.size(), 251u);
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
}

TEST_F(SimulateTest, UnwritableRosterKeepsTheNewStudentsInMemory)
{
    const std::string before = Bytes({Student("Ann", 30, "Pune", "India", 1.0)});
    WriteFile(before);
    CStudentStore store(m_path);
    ASSERT_EQ(chmod(m_path.c_str(), 0444), 0);  // Its mode bits refuse it, even for root.
    SimulateStudents(store, 3);
    EXPECT_TRUE(store.SaveFailure().Failed());
    // The failed save must leave the old file byte for byte, while memory goes on to hold 251
    // students.
    EXPECT_TRUE(SameBytes(ReadFile(), before));
    ASSERT_EQ(store.m_records.size(), 251u);
    std::size_t covered = 0;
    for (const auto& entry : store.Ages())
        covered += entry.Positions().size();
    EXPECT_EQ(covered, 251u) << "the indexes cover the students kept in memory";
}
