// These test the full index build against an independent reference (ordered maps), for rosters
// whose fields hold few distinct values, many, or a mix, and for one large enough to be built
// on several threads.
#include "RosterFixture.h"
#include "RosterProfiles.h"

#include <bit>
#include <cmath>
#include <map>
#include <random>
#include <span>

namespace {

// The size of a random roster and, for each field, the number of values drawn from. The fewer the
// values, the more records share a key and the longer its position list.
struct RosterShape {
    const char* name;
    std::size_t records;
    // These tell how many distinct values each field draws from.
    unsigned names, ages, cities, countries, gpas;
};

void PrintTo(const RosterShape& shape, std::ostream* out)
{
    *out << shape.name;
}

std::string Text(unsigned value, std::mt19937& random)
{
    // Lengths around eight bytes and a byte above 0x7F are where text orders are easiest to get wrong.
    std::string text = "K" + std::to_string(value);
    if (value % 3 == 0)
        text += "\xe9tudiant";
    if (value % 7 == 0)
        text.assign(32, static_cast<char>('a' + value % 26));  // It fills the field, with no terminating zero.
    return random() % 50 == 0 ? std::string() : text;
}

// Four of every eleven values are zeros or NaNs that differ in sign or payload, the rest plain
// numbers such as 2.15 for 15. Both zeros belong to one key and all NaNs to another, so the 300
// values 0 to 299 make at most 191 keys: 189 plain numbers and these two.
double Gpa(unsigned value)
{
    switch (value % 11) {
    case 0: return -0.0;
    case 1: return 0.0;
    case 2: return std::nan("1");
    case 3: return -std::nan("2");
    default: return value / 100.0 + 2.0;
    }
}

std::vector<StudentRecord> Roster(const RosterShape& shape)
{
    // The fixed seed gives the same roster on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<StudentRecord> records;
    records.reserve(shape.records);
    for (std::size_t i = 0; i < shape.records; ++i) {
        StudentRecord r{};
        auto draw = [&](unsigned among) { return static_cast<unsigned>(random() % among); };
        SetField(r.szName, Text(draw(shape.names), random));
        SetField(r.szCity, Text(draw(shape.cities), random));
        SetField(r.szCountry, Text(draw(shape.countries), random));
        // Centres the ages on zero: 9 ages run from -4 to 4. An index that compared them as
        // unsigned would put the negative ones last.
        r.nAge = static_cast<int>(draw(shape.ages)) - static_cast<int>(shape.ages / 2);
        r.dGPA = Gpa(draw(shape.gpas));
        records.push_back(r);
    }
    return records;
}

// An ordered map tells what an index must hold: each key in order with its positions, and the value
// of the key's first record.
template <class Order, class Value> struct Reference {
    // The map orders by Order, while first keeps the value as the record has it. The two differ
    // for GPAs, where -0.0 and 0.0 have one order but different bits.
    struct Group {
        Value first;
        PositionList positions;
    };
    std::map<Order, Group> groups;

    void Add(Order order, Value value, int32_t position)
    {
        // try_emplace leaves an existing group alone, so first stays the value of the earliest
        // record. Positions come out ascending because the caller adds the records in order.
        auto [it, added] = groups.try_emplace(order, Group{value, {}});
        it->second.positions.push_back(position);
    }
};

// Walks the index and the map side by side and stops at the first difference. The caller supplies
// same, because == is not the right test for each type of key.
template <class Index, class Order, class Value, class Same>
::testing::AssertionResult Matches(const char* what, const Index& index, const Reference<Order, Value>& reference, Same same)
{
    // Equal sizes are required before the walk, which advances the index's iterator without
    // testing it for the end.
    if (index.size() != reference.groups.size())
        return ::testing::AssertionFailure()
               << what << ": " << index.size() << " keys where " << reference.groups.size() << " were expected";
    std::size_t g = 0;
    auto entry = index.begin();
    for (const auto& [order, group] : reference.groups) {
        if (!same((*entry).key, group.first))
            return ::testing::AssertionFailure() << what << ": key " << g << " differs";
        if ((*entry).Positions() != group.positions)
            return ::testing::AssertionFailure() << what << ": the positions of key " << g << " differ";
        ++entry;
        ++g;
    }
    return ::testing::AssertionSuccess();
}

// Builds the five references from the records the test wrote, not from those the store read, so a
// loading error cannot hide in both sides.
void ExpectIndexesHoldWhatOrderedMapsHold(const CStudentStore& store, std::span<const StudentRecord> records)
{
    ASSERT_EQ(store.m_records.size(), records.size());
    Reference<std::string, std::string> names, cities, countries;
    Reference<int32_t, int32_t> ages;
    Reference<uint64_t, double> gpas;
    for (std::size_t p = 0; p < records.size(); ++p) {
        const StudentRecord& r = records[p];
        const auto position = static_cast<int32_t>(p);
        // A std::string orders by unsigned bytes, as the indexes do.
        names.Add(std::string(FieldText(r.szName)), std::string(FieldText(r.szName)), position);
        cities.Add(std::string(FieldText(r.szCity)), std::string(FieldText(r.szCity)), position);
        countries.Add(std::string(FieldText(r.szCountry)), std::string(FieldText(r.szCountry)), position);
        ages.Add(r.nAge, r.nAge, position);
        // OrderOf is the one piece of the index's own code that the reference relies on; the
        // grouping and the position lists are made independently.
        gpas.Add(GpaIndex::OrderOf(r.dGPA), r.dGPA, position);
    }
    auto sameText = [](std::string_view a, const std::string& b) { return a == b; };
    EXPECT_TRUE(Matches("name", store.Names(), names, sameText));
    EXPECT_TRUE(Matches("city", store.Cities(), cities, sameText));
    EXPECT_TRUE(Matches("country", store.Countries(), countries, sameText));
    EXPECT_TRUE(Matches("age", store.Ages(), ages, [](int32_t a, int32_t b) { return a == b; }));
    // Compared as bits, because a NaN is unequal to itself and == would accept 0.0 where the first
    // record holds -0.0.
    EXPECT_TRUE(Matches("GPA", store.Gpas(), gpas,
                        [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }));
}

// The tests run with the layout a roster's fields take, and with every field in sorted positions.
constexpr IndexLayout kBothLayouts[] = {IndexLayout{}, IndexLayout{0}};

class IndexBuildTest : public RosterFixture, public ::testing::WithParamInterface<RosterShape> {};

// A named profile and the number of records to make from it. It differs from RosterShape in that
// ProfileStudents chooses the field values.
struct Profile {
    const char* name;
    RosterProfile profile;
    std::size_t records;
};

void PrintTo(const Profile& profile, std::ostream* out)
{
    *out << profile.name;
}

class ProfileIndexBuildTest : public RosterFixture, public ::testing::WithParamInterface<Profile> {};

}  // namespace

TEST_P(IndexBuildTest, EveryIndexHoldsWhatAnOrderedMapHolds)
{
    const std::vector<StudentRecord> records = Roster(GetParam());
    WriteFile(Bytes(records));
    // Both layouts load the same file and must give the same keys and positions: how a field is
    // stored may not show in what the index answers.
    for (const IndexLayout layout : kBothLayouts) {
        SCOPED_TRACE("at most " + std::to_string(layout.mostNumberedKeys) + " keys numbered");
        ExpectIndexesHoldWhatOrderedMapsHold(CStudentStore(m_path, layout), records);
    }
}

// Names that share long beginnings and repeat, in several scripts, are the text sort's hard cases.
TEST_P(ProfileIndexBuildTest, EveryIndexHoldsWhatAnOrderedMapHolds)
{
    const RecordArray records = ProfileStudents(GetParam().profile, GetParam().records, 11);
    WriteFile(Bytes(records));
    for (const IndexLayout layout : kBothLayouts) {
        SCOPED_TRACE("at most " + std::to_string(layout.mostNumberedKeys) + " keys numbered");
        ExpectIndexesHoldWhatOrderedMapsHold(CStudentStore(m_path, layout), records);
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileIndexBuildTest,
                         ::testing::Values(Profile{"school", RosterProfile::School, 30'000},
                                           Profile{"numbered", RosterProfile::Numbered, 30'000},
                                           Profile{"school_past_a_bucket", RosterProfile::School, 200'000},
                                           Profile{"numbered_past_a_bucket", RosterProfile::Numbered, 200'000},
                                           Profile{"generated", RosterProfile::Generated, 30'000}),
                         ByName());

// With few_values, 9000 records share 12 cities, about 750 positions for each. With many_values,
// 20000 records draw from 30000 values, so many keys have a single record. many_cities_few_else
// mixes both kinds in one roster, so a field's form cannot be chosen from the number of records
// alone.
INSTANTIATE_TEST_SUITE_P(Shapes, IndexBuildTest,
                         ::testing::Values(RosterShape{"few_values", 9000, 40, 9, 12, 2, 300},
                                           RosterShape{"many_values", 20000, 30000, 30000, 30000, 30000, 30000},
                                           RosterShape{"many_cities_few_else", 20000, 30000, 9, 30000, 2, 300},
                                           RosterShape{"few_until_the_last_records", 20000, 5000, 5000, 5000, 5000, 5000},
                                           RosterShape{"large_on_several_threads", 60000, 50000, 9, 12, 2, 300}),
                         ByName());
