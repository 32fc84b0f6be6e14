/*
 * Checks the two-decimal GPA text against printf, then two store queries built on that text: which
 * texts a roster offers, and which students a picked GPA stands for. Each query case turns a list
 * of GPAs into student records, writes them to a roster file and loads a store from it. Students
 * count as alike when their texts match, even if their doubles differ.
 */
#include "GpaText.h"
#include "RosterFixture.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::string Printf2(double gpa)
{
    // The largest finite double has 309 digits before the point, so with sign, point and two
    // decimals the text still fits.
    char text[400];
    std::snprintf(text, sizeof text, "%.2f", gpa);
    return text;
}

std::vector<StudentRecord> WithGpas(const std::vector<double>& gpas)
{
    std::vector<StudentRecord> records;
    for (double gpa : gpas)
        records.push_back(Student("S" + std::to_string(records.size()), 20, "Pune", "India", gpa));
    return records;
}

class GpaTextTest : public RosterFixture {
protected:
    // The fixture owns the store, so the returned reference holds only until the next Load or the
    // end of the test.
    CStudentStore& Load(const std::vector<double>& gpas)
    {
        WriteFile(Bytes(WithGpas(gpas)));
        m_store = std::make_unique<CStudentStore>(m_path);
        return *m_store;
    }
    std::unique_ptr<CStudentStore> m_store;
};

// Keeps the order and any repeats, so a text offered twice fails the comparison.
std::vector<std::string> ValueTexts(const CStudentStore& store)
{
    std::vector<std::string> texts;
    ForEachGpaText(store, [&](const std::string& text) { texts.push_back(text); });
    return texts;
}

}  // namespace

// The tests run in the C locale, where "%.2f" is the reference.
TEST(GpaText, IsPrintfWithTwoDecimals)
{
    // 0.125 and 0.375 are exact in binary and so true ties, which go to the even digit: 0.12 and
    // 0.38. The doubles 2.675 and 1.005 lie just below their ties and give 2.67 and 1.00.
    for (double gpa : {0.0,
                       -0.0,
                       0.125,
                       0.375,
                       2.675,
                       1.005,
                       -1.005,
                       -0.005,
                       0.005,
                       2.28,
                       GeneratedGpa(28, 2),
                       2.279,
                       2.281,
                       4.995,
                       4.99,
                       2.2800000000000002,
                       0.994999999999,
                       5e-324,
                       -5e-324,
                       1e15,
                       -1e15,
                       999999999999999.9,
                       123456.785,
                       1e300,
                       -1e300,
                       kInf,
                       -kInf,
                       kNan,
                       -kNan})
        EXPECT_EQ(GpaText(gpa), Printf2(gpa)) << "for " << gpa;
    EXPECT_EQ(GpaText(2.285), "2.29");  // The double 2.285 is a little above.
    EXPECT_EQ(GpaText(-0.004), "-0.00");
    // These digits are the exact value of the double nearest 1e27, not padding zeros.
    EXPECT_EQ(GpaText(1e27), "1000000000000000013287555072.00");
    for (int hundredths = 200; hundredths < 500; ++hundredths)
        ASSERT_EQ(GpaText(hundredths / 100.0), Printf2(hundredths / 100.0)) << "for " << hundredths;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> anyGpa(-10.0, 10.0);
    for (int i = 0; i < 20000; ++i) {
        const double gpa = anyGpa(random);
        ASSERT_EQ(GpaText(gpa), Printf2(gpa)) << "for " << gpa;
    }
    // The magnitudes run from 1e-20 to 1e20, either sign.
    for (int i = 0; i < 200000; ++i) {
        const int scale = static_cast<int>(random() % 40) - 20;
        // A double holds 53 significant bits, so this quotient is exact and lies in [0, 1).
        const double mantissa = static_cast<double>(random() % (1ull << 53)) / (1ull << 53);
        const double gpa = std::ldexp(mantissa, scale * 3) * (random() % 2 ? 1 : -1);
        ASSERT_EQ(GpaText(gpa), Printf2(gpa)) << "for " << gpa;
    }
}

struct ValueCase {
    const char* name;
    std::vector<double> gpas;
    std::vector<std::string> texts;
};

class GpaValueTexts : public GpaTextTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(GpaValueTexts, OfferEachShownTextOnceInIndexOrder)
{
    EXPECT_EQ(ValueTexts(Load(GetParam().gpas)), GetParam().texts);
}

// The two zeros compare equal, so their positions decide which text comes first. In the fourth
// case -0.001 sorts below both zeros and brings "-0.00" to the front, and the later -0.0 adds no
// second one.
INSTANTIATE_TEST_SUITE_P(
    Rosters, GpaValueTexts,
    ::testing::Values(ValueCase{"empty", {}, {}},
                      ValueCase{"alike_gpas_one_text", {3.5, 2.281, GeneratedGpa(28, 2), 2.279, 2.28}, {"2.28", "3.50"}},
                      ValueCase{"zero_and_negative_zero_by_position", {0.0, -0.0, 0.0, 1.0}, {"0.00", "-0.00", "1.00"}},
                      ValueCase{"negative_tiny_before_the_zeros", {0.0, -0.001, -0.0, 0.001}, {"-0.00", "0.00"}},
                      ValueCase{"nans_last_with_their_signs", {-kNan, 3.5, kNan, -kNan}, {"3.50", "-nan", "nan"}},
                      ValueCase{"infinities_and_large", {kInf, 1e15, -kInf}, {"-inf", "1000000000000000.00", "inf"}}),
    ByName());

struct PickCase {
    const char* name;
    std::vector<double> gpas;
    double picked;
    // Zero-based positions in gpas.
    PositionList students;
};

class GpaPicks : public GpaTextTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(GpaPicks, ListEveryStudentShownWithThePickedText)
{
    EXPECT_EQ(StudentsShownWithGpa(Load(GetParam().gpas), GetParam().picked), GetParam().students);
}

const std::vector<double> kMixed = {3.5, GeneratedGpa(28, 2), 2.281, 2.279, 0.0, 2.28};

// The sign shown decides between the zeros: -0.001 is shown as "-0.00", so it goes with -0.0 at
// positions 1 and 2, while 0.001 goes with 0.0 at 0 and 3. A NaN never equals itself, yet it is
// found here by its text, sign included.
INSTANTIATE_TEST_SUITE_P(Rosters, GpaPicks,
                         ::testing::Values(PickCase{"every_gpa_shown_as_2_28", kMixed, 2.28, {1, 2, 3, 5}},
                                           PickCase{"a_text_read_back", kMixed, 2.2800000000000002, {1, 2, 3, 5}},
                                           PickCase{"zero", kMixed, 0.0, {4}}, PickCase{"one_of_its_own", kMixed, 3.5, {0}},
                                           PickCase{"shown_by_none", kMixed, 1.0, {}},
                                           PickCase{"zero_not_negative_zero", {0.0, -0.0, -0.001, 0.001}, 0.0, {0, 3}},
                                           PickCase{"negative_zero_not_zero", {0.0, -0.0, -0.001, 0.001}, -0.0, {1, 2}},
                                           PickCase{"nan", {kNan, -kNan, 1.0, kNan}, kNan, {0, 3}},
                                           PickCase{"negative_nan", {kNan, -kNan, 1.0}, -kNan, {1}}),
                         ByName());
