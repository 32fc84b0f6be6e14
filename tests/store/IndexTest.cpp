/*
 * Loads small rosters through a file and checks what the store's indexes then answer: the order in
 * which keys are walked, and the positions a lookup returns. Most tests call LoadRoster, which
 * writes the records and opens a fresh store on them, then compare KeysOf and the Lookup methods
 * with lists written by hand. One test takes its expected answers from ordered maps over a random
 * roster instead. The last ones change the records behind the indexes, or change and destroy the
 * original of a copied store.
 */
#include "RosterFixture.h"

#include <cmath>
#include <limits>
#include <map>
#include <random>

namespace {

// Collects the keys in walking order. For the text indexes they are string views, which own no
// bytes, so the result must not outlive the text it points to.
template <class Index> auto KeysOf(const Index& index)
{
    std::vector<decltype((*index.begin()).key)> keys;
    for (const auto& entry : index)
        keys.push_back(entry.key);
    return keys;
}

class IndexTest : public RosterFixture {
protected:
    // The returned reference is to the store that m_store owns, so it dangles after the next
    // LoadRoster or a reset of m_store.
    CStudentStore& LoadRoster(const std::vector<StudentRecord>& records)
    {
        WriteFile(Bytes(records));
        m_store = std::make_unique<CStudentStore>(m_path);
        return *m_store;
    }
    std::unique_ptr<CStudentStore> m_store;
};

}  // namespace

TEST_F(IndexTest, AgesWalkInSignedOrder)
{
    // Compared as unsigned numbers, -5 and the lowest int would come after 15. Age 15 is held
    // twice, so five records give four keys.
    auto& store = LoadRoster({Student("a", 15, "Pune", "India", 1), Student("b", -5, "Pune", "India", 1),
                              Student("c", 0, "Pune", "India", 1), Student("d", 15, "Pune", "India", 1),
                              Student("e", std::numeric_limits<int32_t>::min(), "Pune", "India", 1)});
    EXPECT_EQ(KeysOf(store.Ages()), (std::vector<int32_t>{std::numeric_limits<int32_t>::min(), -5, 0, 15}));
    EXPECT_EQ(store.LookupAge(15), (PositionList{0, 3}));
}

TEST_F(IndexTest, TextsWalkInUnsignedByteOrder)
{
    // As a signed char 0x80 is negative and would come first. A text comes before the longer ones
    // it begins, and the space (0x20) puts "A " before "AB".
    auto& store = LoadRoster({Student("B", 1, "Pune", "India", 1), Student("a", 1, "Pune", "India", 1),
                              Student("\x80x", 1, "Pune", "India", 1), Student("AB", 1, "Pune", "India", 1),
                              Student("", 1, "Pune", "India", 1), Student("A", 1, "Pune", "India", 1),
                              Student("A ", 1, "Pune", "India", 1)});
    EXPECT_EQ(KeysOf(store.Names()), (std::vector<std::string_view>{"", "A", "A ", "AB", "B", "a", "\x80x"}));
}

TEST_F(IndexTest, LongTextsSharingTheirFirstEightBytesAreOrderedByAllBytes)
{
    // "Wahsingt" is the shared eight bytes, so these names are told apart only by their ninth and
    // tenth. The 32 Q's fill the field and leave no room for a zero byte, so they must still
    // differ from the 31.
    auto& store =
        LoadRoster({Student("Wahsington", 1, "Wahsington", "India", 1), Student("Wahsingtom", 1, "Pune", "India", 1),
                    Student("Wahsingto", 1, "Pune", "India", 1), Student("Wahsington", 1, "Pune", "India", 1),
                    Student(std::string(32, 'Q'), 1, "Pune", "India", 1), Student(std::string(31, 'Q'), 1, "Pune", "India", 1)});
    const auto keys = KeysOf(store.Names());
    // Six records give five keys, as "Wahsington" is the name of records 0 and 3.
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0], std::string(31, 'Q'));
    EXPECT_EQ(keys[1], std::string(32, 'Q'));
    EXPECT_EQ(keys[2], "Wahsingto");
    EXPECT_EQ(keys[3], "Wahsingtom");
    EXPECT_EQ(keys[4], "Wahsington");
    EXPECT_EQ(store.LookupName("Wahsington"), (PositionList{0, 3}));
}

TEST_F(IndexTest, GpasAreExactKeysWithSignedZerosAsOneAndNanLast)
{
    // The two NaNs differ in sign and payload, yet must share one key.
    const double nan1 = std::nan("1"), nan2 = -std::nan("2");
    auto& store = LoadRoster({Student("a", 1, "Pune", "India", 2.5), Student("b", 1, "Pune", "India", nan1),
                              Student("c", 1, "Pune", "India", -0.0), Student("d", 1, "Pune", "India", std::nextafter(2.5, 3.0)),
                              Student("e", 1, "Pune", "India", 0.0), Student("f", 1, "Pune", "India", -INFINITY),
                              Student("g", 1, "Pune", "India", nan2), Student("h", 1, "Pune", "India", INFINITY)});
    const auto keys = KeysOf(store.Gpas());
    // Eight records give six keys: the two zeros make one and the two NaNs another.
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys[0], -INFINITY);
    // -0.0 == 0.0 holds, so only the sign bit shows that the key came from record 2 and not from
    // record 4.
    EXPECT_TRUE(keys[1] == 0.0 && std::signbit(keys[1])) << "the key is the first record's value";
    EXPECT_EQ(keys[2], 2.5);
    EXPECT_EQ(keys[3], std::nextafter(2.5, 3.0));
    EXPECT_EQ(keys[4], INFINITY);
    EXPECT_TRUE(std::isnan(keys[5]));

    EXPECT_EQ(store.LookupGPA(2.5), PositionList{0});
    EXPECT_EQ(store.LookupGPA(0.0), (PositionList{2, 4}));
    EXPECT_EQ(store.LookupGPA(-0.0), (PositionList{2, 4}));
    EXPECT_EQ(store.LookupGPA(std::nan("")), (PositionList{1, 6}));
    // The nearest double below 2.5 finds nothing: a lookup allows no tolerance.
    EXPECT_TRUE(store.LookupGPA(std::nextafter(2.5, 0.0)).empty());
}

TEST_F(IndexTest, LookupsFindEveryHolderInPositionOrderAndChangeNothing)
{
    std::vector<StudentRecord> records;
    // Ann is at 0, 3 and 7, the empty city at 4, and the country in small letters at 5. Ages
    // alternate between 20 and 21.
    for (int i = 0; i < 9; ++i)
        records.push_back(Student(i == 0 || i == 3 || i == 7 ? "Ann" : "Bea", 20 + i % 2, i == 4 ? "" : "Paris",
                                  i == 5 ? "paris" : "France", 3.0));
    auto& store = LoadRoster(records);
    EXPECT_EQ(store.LookupName("Ann"), (PositionList{0, 3, 7}));
    EXPECT_TRUE(store.LookupName("ann").empty());
    EXPECT_EQ(store.LookupCity(""), PositionList{4});
    EXPECT_EQ(KeysOf(store.Cities()).front(), "");
    EXPECT_EQ(store.LookupCountry("paris"), PositionList{5});

    const auto ages = KeysOf(store.Ages());
    const auto names = KeysOf(store.Names());
    EXPECT_TRUE(store.LookupAge(99).empty());
    EXPECT_TRUE(store.LookupName("Zed").empty());
    // The length of 5 keeps the zero byte and the x in the sought text. A lookup that stopped at
    // the zero would wrongly find Ann.
    EXPECT_TRUE(store.LookupName(std::string("Ann\0x", 5)).empty());
    EXPECT_EQ(KeysOf(store.Ages()), ages);
    EXPECT_EQ(KeysOf(store.Names()), names);
}

TEST_F(IndexTest, SaveWithoutReloadLeavesIndexesUntilTheNextLoad)
{
    auto& store = LoadRoster({Student("Ann", 20, "Pune", "India", 3.5)});
    // The record is put straight into the array, not through a store command, so no index hears of
    // it.
    store.m_records.push_back(Student("Ben", 21, "Pune", "India", 2.5));
    ASSERT_EQ(store.Save(false), 2);
    EXPECT_TRUE(store.LookupName("Ben").empty());
    EXPECT_EQ(store.Load(), 2);
    EXPECT_EQ(store.LookupName("Ben"), PositionList{1});
}

// A random roster with awkward bytes is checked against a plain ordered map with the same key
// orders.
TEST_F(IndexTest, AgreesWithAnOrderedMapOnARandomRoster)
{
    // The seed is fixed, so a failure comes back on the next run.
    std::mt19937 gen(12345);
    const std::vector<std::string> texts = {"",          "A",    "AB", "ABCDEFGH",           "ABCDEFGHI",
                                            "ABCDEFGHJ", "\xff", "a",  std::string(32, 'L'), std::string(31, 'L'),
                                            "Wahsington"};
    // 2.28 stands here in two spellings. If they round to different doubles they are two keys, and
    // the map below decides that in the same way as the index.
    const std::vector<double> gpas = {0.0, -0.0, 2.28, 28 / 100.0 + 2.0, std::nan(""), -1.5, 5.0, INFINITY};
    std::vector<StudentRecord> records;
    for (int i = 0; i < 4000; ++i) {
        // Ages run from -20 to 20, and countries are only "", "A" or "AB". The order in which the
        // arguments draw from gen is up to the compiler, which does no harm since the maps are
        // filled from the records themselves.
        StudentRecord r = Student(texts[gen() % texts.size()], static_cast<int>(gen() % 41) - 20, texts[gen() % texts.size()],
                                  texts[gen() % 3], gpas[gen() % gpas.size()]);
        if (gen() % 4 == 0)  // The name bytes are random, sometimes filling the field.
            for (int b = 0; b < 32; ++b)
                r.szName[b] = static_cast<char>(gen() % 4 == 0 ? 0 : 1 + gen() % 255);
        records.push_back(r);
    }
    auto& store = LoadRoster(records);

    std::map<std::string, PositionList> names;
    std::map<int32_t, PositionList> ages;
    // Plain < is no valid order for a map once a NaN is among the keys, so the map compares the
    // integers from OrderOf.
    auto gpaLess = [](double a, double b) { return GpaIndex::OrderOf(a) < GpaIndex::OrderOf(b); };
    std::map<double, PositionList, decltype(gpaLess)> gpaMap(gpaLess);
    for (int p = 0; p < static_cast<int>(records.size()); ++p) {
        // Positions are visited in ascending order, so each list is built already sorted, as the
        // lookups must return it.
        names[std::string(FieldText(records[p].szName))].push_back(p);
        ages[records[p].nAge].push_back(p);
        gpaMap[records[p].dGPA].push_back(p);
    }
    ASSERT_EQ(store.Names().size(), names.size());
    // The index is walked in step with the map. The sizes were asserted equal first, so the
    // iterator is not moved past the end.
    auto name = store.Names().begin();
    for (const auto& [key, list] : names) {
        EXPECT_EQ((*name).key, key);
        EXPECT_EQ(store.LookupName(key), list);
        ++name;
    }
    ASSERT_EQ(store.Ages().size(), ages.size());
    auto age = store.Ages().begin();
    for (const auto& [key, list] : ages) {
        EXPECT_EQ((*age).key, key);
        EXPECT_EQ(store.LookupAge(key), list);
        ++age;
    }
    ASSERT_EQ(store.Gpas().size(), gpaMap.size());
    // GPAs are checked by lookup alone: EXPECT_EQ on a NaN key would fail even against itself.
    for (const auto& [key, list] : gpaMap)
        EXPECT_EQ(store.LookupGPA(key), list);
}

// The text indexes read their keys from the records: a copy, made or assigned, must read
// its own, whatever happens to the original afterwards.
TEST_F(IndexTest, ACopiedStoreLooksUpInItsOwnRecords)
{
    auto& store = LoadRoster({Student("Ann", 20, "Pune", "India", 3.5), Student("Ben", 21, "Oslo", "Norway", 2.5),
                              Student("Cat", 22, "Delhi", "India", 4.0)});
    // Copy construction and assignment are separate paths, so each gets its own store.
    CStudentStore copy = store;
    CStudentStore assigned;
    assigned = store;
    ASSERT_TRUE(store.ReplaceRecord(0, Student("Zoe", 30, "Lima", "Peru", 1.0)));
    ASSERT_TRUE(store.EraseRecord(1));
    // This destroys the original, and store dangles from here on. A copy whose indexes still
    // pointed into the original's records would now read freed memory.
    m_store.reset();
    for (const CStudentStore* s : {&copy, &assigned}) {
        EXPECT_EQ(s->LookupName("Ann"), PositionList{0});
        EXPECT_EQ(s->LookupName("Ben"), PositionList{1});
        EXPECT_EQ(s->LookupCity("Delhi"), PositionList{2});
        EXPECT_EQ(s->LookupCountry("India"), (PositionList{0, 2}));
        EXPECT_EQ(KeysOf(s->Names()), (std::vector<std::string_view>{"Ann", "Ben", "Cat"}));
    }
}
