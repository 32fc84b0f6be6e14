#include "platform/Collation.h"

#include "platform/CString.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace qm {

// QCollator's own collator, opened as Qt opens it: QCollator offers no sort key whose bytes
// can be laid out flat, and its keys cost twice the time of the comparisons they save.
struct TextCollation::Collator {
    UCollator* icu = nullptr;  // none in the C locale: UTF-16 code units in order, as QCollator has it
    ~Collator()
    {
        if (icu)
            ucol_close(icu);
    }
};

TextCollation::TextCollation() : m_collator(std::make_unique<Collator>())
{
    const QLocale locale = QLocale().collation();
    if (locale.language() == QLocale::C)
        return;
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = locale.bcp47Name().replace('-', '_').toLatin1();
    UCollator* icu = ucol_open(name.constData(), &status);
    if (U_FAILURE(status))
        return;
    ucol_setAttribute(icu, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(icu, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
    ucol_setAttribute(icu, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(icu, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        ucol_close(icu);
        return;
    }
    m_collator->icu = icu;
}

TextCollation::~TextCollation() = default;

int TextCollation::Compare(std::string_view a, std::string_view b) const
{
    const QString x = BytesToDisplay(a);
    const QString y = BytesToDisplay(b);
    if (x.isEmpty() || y.isEmpty())
        return x.isEmpty() ? (y.isEmpty() ? 0 : -1) : 1;
    if (!m_collator->icu)
        return QString::compare(x, y, Qt::CaseSensitive);
    return ucol_strcoll(m_collator->icu, reinterpret_cast<const UChar*>(x.utf16()), static_cast<int32_t>(x.size()),
                        reinterpret_cast<const UChar*>(y.utf16()), static_cast<int32_t>(y.size()));
}

namespace {

struct Keyed {
    uint32_t index;
    uint32_t length;
    const uint8_t* key;
};

uint64_t PrefixAt(const Keyed& k, uint32_t offset)
{
    uint64_t prefix = 0;
    for (uint32_t b = offset; b < offset + 8; ++b)
        prefix = prefix << 8 | (b < k.length ? k.key[b] : 0u);
    return prefix;
}

// Orders keys whose first offset bytes are equal.
bool LaterBytesLess(const Keyed& a, const Keyed& b, uint32_t offset)
{
    const uint32_t common = std::min(a.length, b.length);
    const int c = common > offset ? std::memcmp(a.key + offset, b.key + offset, common - offset) : 0;
    return c != 0 ? c < 0 : a.length < b.length;
}

struct Prefixed {
    uint64_t prefix;  // the key's first 8 bytes, big-endian
    uint64_t at;      // its Keyed
};

void SortFrom(Keyed* begin, Keyed* end, uint32_t offset);

// Each run of keys alike up to offset (items hold their prefixes in order), by their later bytes.
void SortRuns(Keyed* keyed, const std::vector<Prefixed>& items, uint32_t offset)
{
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i + 1;
        while (j < items.size() && items[j].prefix == items[i].prefix)
            ++j;
        if (j - i > 1)
            SortFrom(keyed + i, keyed + j, offset);
        i = j;
    }
}

// Sorts keys alike in their first offset bytes, 8 more bytes at a time, so that a comparison
// seldom reads a key's own bytes.
void SortFrom(Keyed* begin, Keyed* end, uint32_t offset)
{
    const auto n = static_cast<std::size_t>(end - begin);
    if (std::all_of(begin, end, [offset](const Keyed& k) { return k.length <= offset; }) || n <= 8) {
        std::sort(begin, end, [offset](const Keyed& a, const Keyed& b) { return LaterBytesLess(a, b, offset); });
        return;
    }
    std::vector<Prefixed> items(n);
    for (std::size_t i = 0; i < n; ++i)
        items[i] = {PrefixAt(begin[i], offset), i};
    std::sort(items.begin(), items.end(), [](const Prefixed& a, const Prefixed& b) { return a.prefix < b.prefix; });
    std::vector<Keyed> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = begin[items[i].at];
    std::copy(sorted.begin(), sorted.end(), begin);
    SortRuns(begin, items, offset + 8);
}

// Sorts by prefix, least significant 16 bits first; a pass whose digits all agree is skipped.
void RadixSort(std::vector<Prefixed>& items)
{
    std::vector<Prefixed> other(items.size());
    std::vector<std::size_t> counts(65536 + 1);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const Prefixed& item : items)
            ++counts[((item.prefix >> shift) & 0xFFFF) + 1];
        if (!items.empty() && counts[((items[0].prefix >> shift) & 0xFFFF) + 1] == items.size())
            continue;
        for (std::size_t d = 1; d < counts.size(); ++d)
            counts[d] += counts[d - 1];
        for (const Prefixed& item : items)
            other[counts[(item.prefix >> shift) & 0xFFFF]++] = item;
        items.swap(other);
    }
}

bool SameKey(const Keyed& a, const Keyed& b)
{
    return a.length == b.length && std::memcmp(a.key, b.key, a.length) == 0;
}

// Sort keys of texts[from, to), sorted, in arena. icu null: UTF-16 code units, big-endian.
void SortedKeys(const UCollator* icu, const std::vector<std::string_view>& texts, std::size_t from, std::size_t to,
                std::vector<uint8_t>& arena, std::vector<Keyed>& keyed)
{
    std::vector<uint32_t> offsets;
    offsets.reserve(to - from + 1);
    arena.reserve((to - from) * 32);
    for (std::size_t i = from; i < to; ++i) {
        const QString text = BytesToDisplay(texts[i]);
        const auto* units = reinterpret_cast<const UChar*>(text.utf16());
        const auto count = static_cast<int32_t>(text.size());
        offsets.push_back(static_cast<uint32_t>(arena.size()));
        if (!icu) {
            for (int32_t u = 0; u < count; ++u) {
                arena.push_back(static_cast<uint8_t>(units[u] >> 8));
                arena.push_back(static_cast<uint8_t>(units[u]));
            }
            continue;
        }
        const std::size_t at = arena.size();
        arena.resize(at + 64);
        int32_t length = ucol_getSortKey(icu, units, count, arena.data() + at, 64);
        if (length > 64) {
            arena.resize(at + static_cast<std::size_t>(length));
            length = ucol_getSortKey(icu, units, count, arena.data() + at, length);
        }
        arena.resize(at + static_cast<std::size_t>(length));
    }
    offsets.push_back(static_cast<uint32_t>(arena.size()));
    std::vector<Prefixed> items(to - from);
    std::vector<Keyed> unsorted(to - from);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const uint8_t* key = arena.data() + offsets[i];
        const uint32_t length = offsets[i + 1] - offsets[i];
        uint64_t prefix = 0;
        for (uint32_t b = 0; b < 8; ++b)
            prefix = prefix << 8 | (b < length ? key[b] : 0u);
        items[i] = {prefix, i};
        unsorted[i] = {static_cast<uint32_t>(from + i), length, key};
    }
    RadixSort(items);
    keyed.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keyed[i] = unsorted[items[i].at];
    SortRuns(keyed.data(), items, 8);
}

// The full order of keys: first bytes, then the rest.
bool KeyLess(const Keyed& a, const Keyed& b)
{
    const uint32_t common = std::min(a.length, b.length);
    const int c = std::memcmp(a.key, b.key, common);
    return c != 0 ? c < 0 : a.length < b.length;
}

}  // namespace

std::vector<uint32_t> TextCollation::Ranks(const std::vector<std::string_view>& texts) const
{
    constexpr std::size_t kThreadedFrom = 20'000;
    const std::size_t n = texts.size();
    const std::size_t half = n >= kThreadedFrom ? n / 2 : n;
    std::vector<uint8_t> arenas[2];
    std::vector<Keyed> keyed[2];
    if (half < n) {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* clone = m_collator->icu ? ucol_clone(m_collator->icu, &status) : nullptr;
        if (U_FAILURE(status))
            clone = nullptr;
        const UCollator* second = m_collator->icu && clone ? clone : m_collator->icu;
        std::thread other([&] { SortedKeys(second, texts, half, n, arenas[1], keyed[1]); });
        SortedKeys(m_collator->icu, texts, 0, half, arenas[0], keyed[0]);
        other.join();
        if (clone)
            ucol_close(clone);
    } else {
        SortedKeys(m_collator->icu, texts, 0, n, arenas[0], keyed[0]);
    }
    std::vector<Keyed> all;
    if (keyed[1].empty()) {
        all.swap(keyed[0]);
    } else {
        all.resize(n);
        std::merge(keyed[0].begin(), keyed[0].end(), keyed[1].begin(), keyed[1].end(), all.begin(), KeyLess);
    }
    std::vector<uint32_t> ranks(n);
    uint32_t rank = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0 && !SameKey(all[i - 1], all[i]))
            ++rank;
        ranks[all[i].index] = rank;
    }
    return ranks;
}

}  // namespace qm
