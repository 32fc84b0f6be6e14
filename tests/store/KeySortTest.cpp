// These test the index's sorts against std::sort and std::stable_sort by the same order, on
// keys of the shapes that reach each of their paths: small buckets, buckets sorted through
// scratch space, buckets sorted in place, and texts that agree in their first 8, 16 or 24
// bytes.
#include "KeySort.h"

#include "StudentRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The key function gets the generator and the item's index, so a case can be random or follow the
// input order.
struct KeyCase {
    const char* name;
    std::size_t count;
    std::function<uint64_t(std::mt19937_64&, std::size_t)> key;
};

// The text function may return up to kTextFieldSize bytes; FieldOf cuts off anything longer.
struct TextCase {
    const char* name;
    std::size_t count;
    std::function<std::string(std::mt19937_64&, std::size_t)> text;
};

using Field = std::array<char, kTextFieldSize>;

// Makes a field as a file may hold it: the text, then a zero byte (unless the text fills the
// field), then whatever bytes happen to follow, which are no part of the text.
Field FieldOf(const std::string& text, std::mt19937_64& random)
{
    // The whole field is filled with random bytes first, so a sort that reads past the terminating
    // zero would order equal texts differently.
    Field field;
    for (char& c : field)
        c = static_cast<char>(random() % 256);
    std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
    if (text.size() < field.size())
        field[text.size()] = '\0';
    return field;
}

// Both bounds are included. The sum is done in unsigned int, so 0x01 to 0xFF gives 255 values
// without overflowing a byte. low must not exceed high, and a low of 0 could end the text early
// once it is in a field.
std::string RandomText(std::mt19937_64& random, std::size_t length, unsigned char low, unsigned char high)
{
    std::string text(length, ' ');
    for (char& c : text)
        c = static_cast<char>(low + random() % (high - low + 1u));
    return text;
}

// Only 20 pairs of names stand before a number from 10000 to 99999, so many texts share a long
// beginning and differ only in their digits. The longest, with the accented letter as two bytes,
// takes 7 + 1 + 15 + 1 + 5 = 29 bytes and fits the field.
std::string Numbered(std::mt19937_64& random)
{
    static const char* const firsts[] = {"Ana", "Bo", "Chidi", "Dmitri", "Élodie"};
    static const char* const lasts[] = {"Silva", "Nguyen", "Okafor", "Ivanova-Petrova"};
    return std::string(firsts[random() % 5]) + " " + lasts[random() % 4] + " " + std::to_string(10000 + random() % 90000);
}

}  // namespace

TEST(KeySortTest, KeysComeOutAsStdSortPutsThemByKeyThenPosition)
{
    // The counts choose how much there is to sort and the functions choose which bytes differ. For
    // example, 49 items drawn from 16 keys must contain ties, so their order by position is tested
    // too, while keys that differ in one byte leave nothing to split on in the other seven.
    const KeyCase cases[] = {
        {"empty", 0, [](auto&, std::size_t) { return uint64_t{0}; }},
        {"one key", 1, [](auto& r, std::size_t) { return r(); }},
        {"all equal, in place", 100'000, [](auto&, std::size_t) { return uint64_t{0x8000000000000001}; }},
        {"all equal, few", 40, [](auto&, std::size_t) { return uint64_t{7}; }},
        {"random, few", 48, [](auto& r, std::size_t) { return r(); }},
        {"random, just over few", 49, [](auto& r, std::size_t) { return r() % 16; }},
        {"random, through scratch", 65'536, [](auto& r, std::size_t) { return r(); }},
        {"random, in place", 200'000, [](auto& r, std::size_t) { return r(); }},
        {"only the lowest byte differs", 150'000, [](auto& r, std::size_t) { return 0xABCDEF0123456700ull | (r() % 256); }},
        {"only the highest byte differs", 150'000, [](auto& r, std::size_t) { return (r() % 256) << 56; }},
        {"high bytes at and above 0x80", 150'000, [](auto& r, std::size_t) { return r() | 0x8080808080808080ull; }},
        {"few keys, many ties", 150'000, [](auto& r, std::size_t) { return (r() % 5) * 0x0101010101010101ull; }},
        {"already sorted", 100'000, [](auto&, std::size_t i) { return uint64_t{i}; }},
        {"sorted backwards", 100'000, [](auto&, std::size_t i) { return ~uint64_t{i}; }},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeding with the count makes each case repeatable by itself, whatever cases run before
        // it.
        std::mt19937_64 random(c.count);
        std::vector<int32_t> positions(c.count);
        std::iota(positions.begin(), positions.end(), 0);
        // Positions are shuffled so that equal keys don't arrive in position order. A sort that
        // was merely stable would keep the shuffled order and fail.
        std::shuffle(positions.begin(), positions.end(), random);
        std::vector<SortItem> items;
        for (std::size_t i = 0; i < c.count; ++i)
            items.emplace_back(c.key(random, i), positions[i]);
        std::vector<SortItem> expected = items;
        // No two positions are equal, so this order leaves no ties and std::sort has just one
        // possible result.
        std::sort(expected.begin(), expected.end(), [](const SortItem& a, const SortItem& b) {
            return a.Key() != b.Key() ? a.Key() < b.Key() : a.position < b.position;
        });
        SortByKey(items);
        ASSERT_EQ(items.size(), expected.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            ASSERT_EQ(items[i].Key(), expected[i].Key()) << "at " << i;
            ASSERT_EQ(items[i].position, expected[i].position) << "at " << i;
        }
    }
}

TEST(KeySortTest, TextsComeOutAsStableSortPutsThemInUnsignedByteOrder)
{
    // The shapes decide how far into the text a comparison must go. Last bytes from 0x7E to 0x81
    // lie on both sides of the signed char limit, and prefixes of 8, 16 or 24 bytes are followed
    // by up to three letters. The numbers padded to six digits rise with the index, so that case
    // arrives in order.
    const TextCase cases[] = {
        {"empty", 0, [](auto&, std::size_t) { return std::string(); }},
        {"one text", 1, [](auto&, std::size_t) { return std::string("Ana Silva"); }},
        {"all equal, in place", 100'000, [](auto&, std::size_t) { return std::string("Ana Silva"); }},
        {"all equal and 31 bytes long", 70'000, [](auto&, std::size_t) { return std::string(31, 'L'); }},
        {"texts of up to two bytes, sharing their first", 30'000,
         [](auto& r, std::size_t) { return RandomText(r, r() % 3, 'm', 'n'); }},
        {"one bucket holding every text", 80'000, [](auto& r, std::size_t) { return "Ma" + RandomText(r, r() % 10, 'a', 'z'); }},
        {"empty texts among others", 5'000,
         [](auto& r, std::size_t) { return r() % 2 ? std::string() : RandomText(r, 1 + r() % 3, 'a', 'c'); }},
        {"prefixes of one another", 20'000,
         [](auto& r, std::size_t) { return std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcde").substr(0, r() % 32); }},
        {"a shared prefix of 30 bytes", 90'000,
         [](auto& r, std::size_t) { return std::string(30, 'x') + static_cast<char>('a' + r() % 3); }},
        {"shared prefixes ending at 8, 16 and 24 bytes", 90'000,
         [](auto& r, std::size_t) { return std::string(8 * (1 + r() % 3), 'p') + RandomText(r, r() % 4, 'a', 'b'); }},
        {"31-byte texts of two letters", 100'000, [](auto& r, std::size_t) { return RandomText(r, 31, 'a', 'b'); }},
        {"31-byte texts differing in their last byte", 100'000,
         [](auto& r, std::size_t) { return std::string(30, 'q') + static_cast<char>(0x7E + r() % 4); }},
        {"fields filled to their end", 10'000, [](auto& r, std::size_t) { return RandomText(r, 32, 'y', 'z'); }},
        {"bytes at and above 0x80", 100'000, [](auto& r, std::size_t) { return RandomText(r, r() % 12, 0x01, 0xFF); }},
        {"UTF-8 beside plain letters", 50'000,
         [](auto& r, std::size_t) {
             // The accented letters begin with bytes above 0x7F, so "Zoe" must come before "Zoë",
             // and a lone 0xFF after every other text here.
             static const char* const texts[] = {"Zoë", "Zoe", "Zoé", "Zo\xff", "\xc3\x89lodie", "Elodie", "\xff"};
             return std::string(texts[r() % 7]);
         }},
        {"numbered names, few", 40, [](auto& r, std::size_t) { return Numbered(r); }},
        {"numbered names", 200'000, [](auto& r, std::size_t) { return Numbered(r); }},
        {"in order already", 70'000,
         [](auto&, std::size_t i) { return "Student " + std::string(6 - std::to_string(i).size(), '0') + std::to_string(i); }},
    };
    // Each shape comes also as a roster of a few thousand, which is sorted without the buckets.
    std::vector<TextCase> shapes(std::begin(cases), std::end(cases));
    // The loop runs over cases and not shapes, because push_back may move the elements of the
    // vector it grows.
    for (const TextCase& c : cases)
        if (c.count > 3'000)
            shapes.push_back({c.name, 3'000, c.text});
    for (const TextCase& c : shapes) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.count) + " texts");
        std::mt19937_64 random(c.count);
        // The fields are complete before any pointer into them is taken, since growing the vector
        // could move them.
        std::vector<Field> fields;
        for (std::size_t i = 0; i < c.count; ++i)
            fields.push_back(FieldOf(c.text(random, i), random));
        // FieldText takes a reference to a char array, so the bytes of the std::array are viewed
        // as one.
        auto textOf = [&](int32_t p) { return FieldText(*reinterpret_cast<const char(*)[kTextFieldSize]>(fields[p].data())); };
        std::vector<int32_t> expected(c.count);
        std::iota(expected.begin(), expected.end(), 0);
        // The positions start in ascending order and the sort is stable, so equal texts keep that
        // order. SortByText must give the same.
        std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) { return textOf(a) < textOf(b); });

        std::vector<bool> starts;
        std::vector<int32_t> positions;
        // An empty roster has no fields[0] to point to, so a null pointer goes with the count of
        // 0. Otherwise the fields lie one after another, sizeof(Field) bytes apart.
        SortByText(c.count, {fields.empty() ? nullptr : fields[0].data(), sizeof(Field)}, positions, starts);
        ASSERT_EQ(positions.size(), c.count);
        ASSERT_EQ(starts.size(), c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(positions[i], expected[i]) << "at " << i;
            // A start marks the first of each run of equal texts: sorted texts a, a, b give true,
            // false, true. The test for i == 0 comes first, so expected[i - 1] is not read before
            // the beginning.
            ASSERT_EQ(starts[i], i == 0 || textOf(expected[i]) != textOf(expected[i - 1])) << "at " << i;
        }
    }
}
