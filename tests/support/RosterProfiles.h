// The benchmarks and the index tests use three shapes of roster, made here byte for byte as the
// office's roster script (make-roster.py) makes them from the same seed, so that a clone needs
// nothing outside the repository:
//   school     "First Last" names from many languages, common ones repeating, skewed places;
//   numbered   the same with a student number after each name (long shared prefixes);
//   generated  five random capitals, as Simulate makes them.
// The script draws from Python's random module; PythonRandom below gives the same numbers.
#pragma once

#include "RecordArray.h"
#include "StudentRecord.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class RosterProfile { School, Numbered, Generated };

namespace roster_profiles {

// PythonRandom works as Python's Mersenne Twister, seeded from a small integer as random.Random(seed) seeds it.
class PythonRandom {
public:
    // Fills the state from a fixed start and then stirs the seed through it in two passes. With
    // one key word the key index stays 0, so the first pass adds the seed alone.
    explicit PythonRandom(uint32_t seed)
    {
        Init(19650218u);
        std::size_t i = 1;
        // These 624 steps start at slot 1, so the last one wraps round and mixes slot 1 a second
        // time. The next loop therefore starts at slot 2 and, after 623 steps, ends on slot 1.
        for (std::size_t k = kN; k; --k) {  // The loop works as init_by_array with the one key word `seed`.
            m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1664525u)) + seed;
            // Slot 0 takes a copy of the last word, so that slot 1, mixed next from the slot
            // before it, carries on from the word just made.
            if (++i >= kN) {
                m_state[0] = m_state[kN - 1];
                i = 1;
            }
        }
        for (std::size_t k = kN - 1; k; --k) {
            m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
            if (++i >= kN) {
                m_state[0] = m_state[kN - 1];
                i = 1;
            }
        }
        // Twist reads only the top bit of this old slot 0, and setting it ensures that the state
        // is not all zeros, from which nothing but zeros would follow.
        m_state[0] = 0x80000000u;
        m_next = kN;
    }

    // Takes the next state word and tempers it. The shifts and masks change only the returned
    // copy; the state itself changes in Twist, once per 624 words.
    uint32_t Word()
    {
        if (m_next >= kN)
            Twist();
        uint32_t y = m_state[m_next++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        return y ^ (y >> 18);
    }
    // Works as random.random().
    double Random()
    {
        // The order of the draws matters: a takes the first word and b the second. a keeps 27 bits
        // and b 26, so a * 2^26 + b is a 53-bit integer, and dividing by 2^53 gives a value from 0
        // up to but not including 1.
        const uint32_t a = Word() >> 5, b = Word() >> 6;
        return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
    }
    // Works as random.randrange(n), n < 2^32: it takes whole words' top bits until one falls below n.
    uint32_t Below(uint32_t n)
    {
        // For n = 26 the width is 5 bits, so each try gives 0 to 31, and 26 to 31 are drawn again.
        // A remainder instead would use a different number of words and put later draws out of
        // step. n must be at least 1, since 0 would shift by the full 32 bits.
        const int bits = std::bit_width(n);
        for (;;) {
            const uint32_t r = Word() >> (32 - bits);
            if (r < n)
                return r;
        }
    }
    // Works as random.gauss(mu, sigma), which makes its numbers in pairs.
    double Gauss(double mu, double sigma)
    {
        // z is the standard normal value before scaling, so the kept half of a pair suits whatever
        // mu and sigma the next call brings. In ProfileStudents an age and a GPA often share one
        // pair.
        double z;
        if (m_gaussNext) {
            z = *m_gaussNext;
            m_gaussNext.reset();
        } else {
            const double x2pi = Random() * 2.0 * std::numbers::pi;
            // Random() can return 0 but not 1, so 1.0 - Random() stays above 0 and the logarithm
            // is finite. The angle must be drawn before this radius to match the script's order.
            const double g2rad = std::sqrt(-2.0 * std::log(1.0 - Random()));
            z = std::cos(x2pi) * g2rad;
            m_gaussNext = std::sin(x2pi) * g2rad;
        }
        return mu + z * sigma;
    }

private:
    static constexpr std::size_t kN = 624, kM = 397;
    // Each word is derived from the one before it; the unsigned arithmetic wraps modulo 2^32,
    // which the generator relies on.
    void Init(uint32_t s)
    {
        m_state[0] = s;
        for (std::size_t i = 1; i < kN; ++i)
            m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    }
    void Twist()
    {
        // The state is renewed in place and in rising order. From i = 227 on, (i + 397) % 624
        // points at words this same pass has already renewed, so neither the order nor the single
        // array may change.
        for (std::size_t i = 0; i < kN; ++i) {
            const uint32_t y = (m_state[i] & 0x80000000u) | (m_state[(i + 1) % kN] & 0x7fffffffu);
            m_state[i] = m_state[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
        }
        m_next = 0;
    }
    std::array<uint32_t, kN> m_state{};
    // The index of the next word to hand out; kN means that all are used and Word must call Twist
    // first.
    std::size_t m_next = kN;
    // The second half of the last Gauss pair, unscaled; empty when the next call has to draw a new
    // pair.
    std::optional<double> m_gaussNext;
};

// The script's word lists are copied here as it writes them.
inline constexpr const char* kFirstNames[] = {
    "Ana",         "Ben",       "Chloé",      "Daniel",    "Emma",         "Felix",  "Grace",    "Hugo",      "Ines",
    "Jakob",       "Kiara",     "Liam",       "Maria",     "Noah",         "Olivia", "Pablo",    "Quinn",     "Rosa",
    "Samuel",      "Tara",      "Uma",        "Victor",    "Wen",          "Ximena", "Yusuf",    "Zoë",       "Aarav",
    "Aiko",        "Amara",     "Anders",     "Björn",     "Camille",      "Chen",   "Dmitri",   "Eitan",     "Fatima",
    "Giulia",      "Hannah",    "Ibrahim",    "Jana",      "Kenji",        "Lena",   "Mateo",    "Mei",       "Nadia",
    "Oskar",       "Priya",     "Ravi",       "Sofía",     "Søren",        "Thomas", "Yuki",     "Zainab",    "Łukasz",
    "Ömer",        "Élodie",    "Nguyễn",     "François",  "Siobhán",      "José",   "Mohammed", "Alexander", "Catherine",
    "Christopher", "Elizabeth", "Maximilian", "Anastasia", "Jean-Baptiste"};
// The position in the list is the rank Skewed weighs by, so "Smith" comes up most often. Moving,
// adding or removing an entry changes the rosters a seed gives.
inline constexpr const char* kLastNames[] = {
    "Smith",    "Johnson",    "Williams",     "Brown",    "Jones",     "Garcia",    "Miller",   "Davis",   "Rodriguez",
    "Martinez", "Hernández",  "López",        "González", "Wilson",    "Anderson",  "Thomas",   "Taylor",  "Moore",
    "Jackson",  "Martin",     "Lee",          "Pérez",    "Thompson",  "White",     "Harris",   "Sánchez", "Clark",
    "Ramírez",  "Lewis",      "Robinson",     "Müller",   "Schmidt",   "Schneider", "Fischer",  "Weber",   "Meyer",
    "Wagner",   "Becker",     "Schulz",       "Hoffmann", "Dubois",    "Moreau",    "Laurent",  "Lefèvre", "Rossi",
    "Russo",    "Ferrari",    "Esposito",     "Bianchi",  "Silva",     "Santos",    "Oliveira", "Souza",   "Kowalski",
    "Nowak",    "Wiśniewski", "Novák",        "Svoboda",  "Andersson", "Johansson", "Hansen",   "Nielsen", "Jensen",
    "Øvrebø",   "Virtanen",   "Korhonen",     "Ivanov",   "Smirnov",   "Kuznetsov", "Yilmaz",   "Kaya",    "Demir",
    "Khan",     "Ali",        "Ahmed",        "Patel",    "Sharma",    "Singh",     "Kumar",    "Gupta",   "Tanaka",
    "Suzuki",   "Takahashi",  "Watanabe",     "Kim",      "Park",      "Choi",      "Nguyen",   "Tran",    "Le",
    "Pham",     "Wang",       "Li",           "Zhang",    "Liu",       "Chen",      "Yang",     "Huang",   "Zhao",
    "Wu",       "Zhou",       "O'Connor",     "Murphy",   "Kelly",     "MacDonald", "Van",      "der",     "Berg",
    "De",       "Jong",       "Papadopoulos", "Cohen",    "Levi",      "Mizrahi",   "王",       "李",      "张",
    "佐藤",     "鈴木"};
// Each row is a city and its country, kept whole although some contain spaces. ProfileStudents
// puts these 60 rows before the numbered towns, so they get the greatest weights.
inline constexpr const char* kPlaces[][2] = {{"London", "UK"},
                                             {"New York", "USA"},
                                             {"Delhi", "India"},
                                             {"São Paulo", "Brazil"},
                                             {"Berlin", "Germany"},
                                             {"Paris", "France"},
                                             {"Tokyo", "Japan"},
                                             {"Mumbai", "India"},
                                             {"Madrid", "Spain"},
                                             {"Toronto", "Canada"},
                                             {"Sydney", "Australia"},
                                             {"Houston", "USA"},
                                             {"München", "Germany"},
                                             {"Lyon", "France"},
                                             {"Osaka", "Japan"},
                                             {"Chicago", "USA"},
                                             {"Kraków", "Poland"},
                                             {"Warszawa", "Poland"},
                                             {"Istanbul", "Türkiye"},
                                             {"Cairo", "Egypt"},
                                             {"Lagos", "Nigeria"},
                                             {"Nairobi", "Kenya"},
                                             {"Seoul", "South Korea"},
                                             {"Beijing", "China"},
                                             {"Shanghai", "China"},
                                             {"Hà Nội", "Vietnam"},
                                             {"Bangkok", "Thailand"},
                                             {"Jakarta", "Indonesia"},
                                             {"Manila", "Philippines"},
                                             {"Karachi", "Pakistan"},
                                             {"Dhaka", "Bangladesh"},
                                             {"Tehran", "Iran"},
                                             {"Milano", "Italy"},
                                             {"Roma", "Italy"},
                                             {"Lisboa", "Portugal"},
                                             {"Porto", "Portugal"},
                                             {"Amsterdam", "Netherlands"},
                                             {"Bruxelles", "Belgium"},
                                             {"Zürich", "Switzerland"},
                                             {"Wien", "Austria"},
                                             {"Praha", "Czechia"},
                                             {"Stockholm", "Sweden"},
                                             {"Oslo", "Norway"},
                                             {"København", "Denmark"},
                                             {"Helsinki", "Finland"},
                                             {"Reykjavík", "Iceland"},
                                             {"Dublin", "Ireland"},
                                             {"Edinburgh", "UK"},
                                             {"Athína", "Greece"},
                                             {"Tel Aviv", "Israel"},
                                             {"Ciudad de México", "Mexico"},
                                             {"Bogotá", "Colombia"},
                                             {"Lima", "Peru"},
                                             {"Buenos Aires", "Argentina"},
                                             {"Santiago", "Chile"},
                                             {"Montréal", "Canada"},
                                             {"Auckland", "New Zealand"},
                                             {"Cape Town", "South Africa"},
                                             {"Accra", "Ghana"},
                                             {"Addis Ababa", "Ethiopia"}};
inline constexpr int kTowns = 399;  // They run from "Town 1" in "Country 1" to "Town 399" in "Country 39".

// Picks an entry with weight 1/(rank+1)^s: the first far more often, as in life.
class Skewed {
public:
    // Stores running totals of the weights: three entries with s = 1 give 1, 1.5 and about 1.83.
    // The count must be at least 1, because Pick reads the last total.
    Skewed(std::size_t count, double s)
    {
        double total = 0.0;
        for (std::size_t k = 0; k < count; ++k) {
            total += 1.0 / std::pow(static_cast<double>(k + 1), s);
            m_cumulative.push_back(total);
        }
    }
    std::size_t Pick(PythonRandom& random) const
    {
        // x falls between 0 and the total, and the first running total not below it names the
        // entry. With totals 1, 1.5 and 1.83, x = 1.2 picks index 1. As x never exceeds the last
        // total, the index stays within the list.
        const double x = random.Random() * m_cumulative.back();
        return static_cast<std::size_t>(std::lower_bound(m_cumulative.begin(), m_cumulative.end(), x) - m_cumulative.begin());
    }

private:
    std::vector<double> m_cumulative;
};

// Splits each text at its spaces into one flat list. Order and repeats are kept, since both affect
// how often Skewed picks a name.
inline std::vector<std::string> Words(const char* const* texts, std::size_t count)
{
    std::vector<std::string> words;
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view rest = texts[i];
        while (!rest.empty()) {
            // Without a further space find returns npos, which the minimum turns into the length
            // of the rest, so the last word is taken whole.
            const std::size_t space = std::min(rest.find(' '), rest.size());
            // A leading or doubled space gives an empty word, which is skipped.
            if (space > 0)
                words.emplace_back(rest.substr(0, space));
            rest.remove_prefix(std::min(space + 1, rest.size()));
        }
    }
    return words;
}

// Sets a text field to the UTF-8 cut to 31 bytes before a character.
inline void SetText(char (&field)[kTextFieldSize], std::string_view text)
{
    // One byte is left for the terminator, which is not written here: the field must already be
    // zeroed, as ProfileStudents does by resetting the record first.
    std::size_t size = std::min(text.size(), kTextFieldSize - 1);
    // text[size] is the first byte left out. If it is a UTF-8 continuation byte, the cut would
    // split a character, so it moves back to that character's start: a two-byte letter at bytes 30
    // and 31 lowers size from 31 to 30.
    while (size < text.size() && size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        --size;
    std::memcpy(field, text.data(), size);
}

// Rounds as Python's round(x, 2) does: to the decimal nearest to the double's exact value.
inline double Hundredths(double x)
{
    char text[64];
    // Printing rounds the exact binary value, where multiplying by 100 first could round twice:
    // 2.675 is stored slightly below that and gives 2.67, though 2.675 * 100 comes out as 267.5.
    // Both calls use the same locale, so the decimal separator reads back.
    std::snprintf(text, sizeof text, "%.2f", x);
    return std::strtod(text, nullptr);
}

}  // namespace roster_profiles

// Makes n students of the profile, as make-roster.py N OUT --profile P --seed S writes them.
inline RecordArray ProfileStudents(RosterProfile profile, std::size_t n, uint32_t seed = 1)
{
    using namespace roster_profiles;
    // The lists are static, so they are built on the first call only and shared by later ones.
    static const std::vector<std::string> firstNames = Words(kFirstNames, std::size(kFirstNames));
    static const std::vector<std::string> lastNames = Words(kLastNames, std::size(kLastNames));
    static const std::vector<std::pair<std::string, std::string>> places = [] {
        std::vector<std::pair<std::string, std::string>> all;
        for (const auto& place : kPlaces)
            all.emplace_back(place[0], place[1]);
        // Country numbers repeat after 120 towns: Town 120 is in Country 0 and Town 121 in Country
        // 1 again, so each of these countries has three or four towns.
        for (int i = 1; i <= kTowns; ++i)
            all.emplace_back("Town " + std::to_string(i), "Country " + std::to_string(i % 120));
        return all;
    }();
    static constexpr std::string_view initials = "ABCDEFGHJKLMNPRSTW";
    const Skewed firsts(firstNames.size(), 0.7), lasts(lastNames.size(), 0.6), where(places.size(), 1.0);
    // One generator feeds every field, so the number and order of draws are part of the format:
    // name, place, age, then GPA. An extra or moved draw changes everything after it. Nothing
    // drawn depends on n, so a shorter roster equals the start of a longer one with the same
    // profile and seed.
    PythonRandom random(seed);
    RecordArray records(n);
    for (StudentRecord& r : records) {
        std::string name;
        if (profile == RosterProfile::Generated) {
            for (int i = 0; i < 5; ++i)
                name += static_cast<char>('A' + random.Below(26));
        } else {
            const std::string& first = firstNames[firsts.Pick(random)];
            const std::string& last = lastNames[lasts.Pick(random)];
            name = first + " " + last;
            // This draw is made for every named student, but the letter is drawn only for the
            // roughly 8 in 100 who get a middle initial.
            if (random.Random() < 0.08)
                name = first + " " + initials[random.Below(initials.size())] + ". " + last;
            // The number runs from 10000 to 99999, so it always has five digits. Its extra draw
            // means that School and Numbered rosters from one seed drift apart from the first
            // student's place on.
            if (profile == RosterProfile::Numbered)
                name += " " + std::to_string(10'000 + random.Below(90'000));
        }
        const auto& [city, country] = places[where.Pick(random)];
        // About 98 in 100 ages are normal around 19, cut toward zero (18.9 becomes 18) and held to
        // 0 to 100; the others are spread evenly over that range. The second kind leaves Gauss
        // untouched, so which half of a pair the GPA gets varies.
        const int age = random.Random() < 0.98 ? std::clamp(static_cast<int>(random.Gauss(19, 3)), 0, 100)
                                               : static_cast<int>(random.Below(101));
        // Python takes max(0.0, min(5.0, x)) like this, so a rounded -0.0 becomes 0.0.
        double gpa = Hundredths(random.Gauss(3.0, 0.8));
        gpa = gpa < 5.0 ? gpa : 5.0;
        // For example, -0.004 rounds to -0.0, which is not greater than 0.0, so the literal 0.0 is
        // taken. std::clamp would return the -0.0, whose sign bit would make the record's bytes
        // differ.
        gpa = gpa > 0.0 ? gpa : 0.0;
        // The reset must come before SetText, which writes only the text's own bytes and leaves
        // the rest of the field as it was.
        r = StudentRecord{};
        SetText(r.szName, name);
        SetText(r.szCountry, country);
        SetText(r.szCity, city);
        r.nAge = age;
        r.dGPA = gpa;
    }
    return records;
}
