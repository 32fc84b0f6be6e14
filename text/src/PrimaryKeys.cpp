#include "PrimaryKeys.h"

#include "FaultSeams.h"
#include "IcuHolders.h"

#include "text/BytesAsText.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace qm {

namespace {

constexpr std::size_t kUnits = 65536;

// UnitsOf gives a text's UTF-16 units as the program shows them, in place for a text of a field's length.
class UnitsOf {
public:
    explicit UnitsOf(std::string_view text)
    {
        char16_t* to = m_inPlace;
        if (text.size() > std::size(m_inPlace)) {
            m_large.resize(text.size());
            to = m_large.data();
        }
        m_units = to;
        m_count = BytesToUtf16(text, to);
    }
    const char16_t* data() const { return m_units; }
    std::size_t size() const { return m_count; }

private:
    char16_t m_inPlace[32];
    std::vector<char16_t> m_large;
    const char16_t* m_units;
    std::size_t m_count;
};

// Calls weight with the first-level weights of the collator's elements for units, in turn. An
// element of the collator's iterator carries the high half of a 32-bit weight; a continuation
// (the two top bits of its low byte set) carries the low half of the one before.
template <class Weight> bool ForEachWeight(const UCollator* icu, const char16_t* units, std::size_t count, Weight weight)
{
    UErrorCode status = U_ZERO_ERROR;
    const ElementsHolder elements(
        ucol_openElements(icu, reinterpret_cast<const UChar*>(units), static_cast<int32_t>(count), &status));
    if (U_FAILURE(status))
        return false;
    uint32_t pending = 0;
    bool ok = true;
    for (int32_t element; ok && (element = ucol_next(elements.get(), &status)) != UCOL_NULLORDER && U_SUCCESS(status);) {
        const auto bits = static_cast<uint32_t>(element);
        if ((bits & 0xC0) == 0xC0) {
            pending |= bits >> 16;
            continue;
        }
        if (pending != 0)
            ok = weight(pending);
        pending = bits & 0xFFFF0000u;
    }
    if (ok && pending != 0)
        ok = weight(pending);
    return ok && U_SUCCESS(status);
}

// Tells the units whose weights may depend on what stands beside them: combining marks (which
// the collator may reorder), surrogates, Hangul syllables and jamo (which it composes).
bool NeedsOwnElements(char16_t unit)
{
    if ((unit >= 0xD800 && unit <= 0xDFFF) || (unit >= 0x1100 && unit <= 0x11FF) || (unit >= 0xA960 && unit <= 0xA97F) ||
        (unit >= 0xAC00 && unit <= 0xD7FF))
        return true;
    return u_getIntPropertyValue(unit, UCHAR_LEAD_CANONICAL_COMBINING_CLASS) != 0;
}

// Returns the length of the text's plain ASCII start.
std::size_t AsciiLength(std::string_view text)
{
    std::size_t at = 0;
    for (uint64_t word; at + 8 <= text.size(); at += 8) {
        std::memcpy(&word, text.data() + at, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80)
        ++at;
    return at;
}

bool IsAscii(std::string_view text)
{
    // The bytes' top bits are taken together, eight at a time, the last eight overlapping, so
    // there is no branch on each byte.
    const auto* bytes = text.data();
    const std::size_t size = text.size();
    uint64_t bits = 0;
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 <= size; at += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            bits |= word;
        }
        uint64_t last;
        std::memcpy(&last, bytes + size - 8, 8);
        bits |= last;
    } else {
        for (std::size_t at = 0; at < size; ++at)
            bits |= static_cast<unsigned char>(bytes[at]);
    }
    return (bits & 0x8080808080808080ull) == 0;
}

// Marks the units of the text's characters of two and three bytes from at on, read straight
// from its UTF-8 as BytesToUtf16 reads them. It returns false where it meets any other, which
// only BytesToUtf16 itself reads rightly.
bool MarkTwoAndThreeBytes(std::string_view text, std::size_t at, std::vector<uint8_t>& seen)
{
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const auto follows = [](unsigned b) { return (b & 0xC0) == 0x80; };
    while (at < text.size()) {
        const unsigned b0 = byte(at), b1 = byte(at + 1), b2 = byte(at + 2);
        if (b0 < 0x80) {
            ++at;
        } else if (b0 >= 0xC2 && b0 <= 0xDF && follows(b1)) {
            seen[(b0 & 0x1F) << 6 | (b1 & 0x3F)] = 1;
            at += 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF && follows(b1) && follows(b2)) {
            const unsigned unit = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
            if (unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF))
                return false;
            seen[unit] = 1;
            at += 3;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

void PrimaryKeys::Seen::Mark(std::string_view text)
{
    if (IsAscii(text))
        return;
    const std::size_t other = AsciiLength(text);
    if (MarkTwoAndThreeBytes(text, other, m_units))
        return;
    const UnitsOf units(text.substr(other));
    for (std::size_t u = 0; u < units.size(); ++u) {
        m_units[units.data()[u]] = 1;
        if (u + 1 < units.size() && U16_IS_LEAD(units.data()[u]) && U16_IS_TRAIL(units.data()[u + 1]))
            m_pairs.emplace_back(units.data() + u, 2);
    }
}

void PrimaryKeys::Seen::Add(const Seen& other)
{
    for (std::size_t u = 0; u < kUnits; ++u)
        m_units[u] |= other.m_units[u];
    m_pairs.insert(m_pairs.end(), other.m_pairs.begin(), other.m_pairs.end());
}

std::optional<std::vector<std::u16string>> PrimaryKeys::Contractions(const UCollator* icu)
{
    UErrorCode status = U_ZERO_ERROR;
    const SetHolder set(uset_openEmpty());
    if (!set)
        throw std::bad_alloc();
    ucol_getContractionsAndExpansions(icu, set.get(), nullptr, true, &status);
    std::vector<std::u16string> contractions;
    for (int32_t i = 0; U_SUCCESS(status) && i < uset_getItemCount(set.get()); ++i) {
        UChar32 start, end;
        UChar buffer[64];
        const int32_t length = uset_getItem(set.get(), i, &start, &end, buffer, 64, &status);
        if (length > 1)
            contractions.emplace_back(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length));
    }
    if (U_FAILURE(status))
        return std::nullopt;
    return contractions;
}

std::unique_ptr<PrimaryKeys> PrimaryKeys::For(const UCollator* icu, const std::vector<std::u16string>* contractions, Seen seen)
{
    if (icu) {
        UErrorCode status = U_ZERO_ERROR;
        const bool plain = ucol_getAttribute(icu, UCOL_ALTERNATE_HANDLING, &status) == UCOL_NON_IGNORABLE &&
                           ucol_getAttribute(icu, UCOL_NUMERIC_COLLATION, &status) == UCOL_OFF &&
                           ucol_getReorderCodes(icu, nullptr, 0, &status) == 0;
        if (!plain || U_FAILURE(status))
            return nullptr;
    }
    // Every plain ASCII character is seen, and so are the others the texts hold.
    std::fill(seen.m_units.begin(), seen.m_units.begin() + 0x80, 1);
    if (const char16_t unweighed = seams::unweighedUnit)
        seen.m_units[unweighed] = 0;
    std::vector<std::u16string>& pairs = seen.m_pairs;
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    const std::vector<uint8_t>& seenUnits = seen.m_units;

    auto keys = std::unique_ptr<PrimaryKeys>(new PrimaryKeys);
    keys->m_chars.resize(kUnits);
    std::vector<uint32_t> weights;                            // Each seen unit's weights follow the last one's.
    std::vector<std::pair<uint32_t, uint8_t>> spans(kUnits);  // Each unit's span tells where its weights lie in weights.
    for (std::size_t u = 0; u < kUnits; ++u) {
        if (!seenUnits[u])
            continue;
        const auto unit = static_cast<char16_t>(u);
        const auto first = static_cast<uint32_t>(weights.size());
        if (!icu) {
            weights.push_back(unit);
        } else if (!ForEachWeight(icu, &unit, 1,
                                  [&](uint32_t w) { return weights.push_back(w), weights.size() - first < 255; })) {
            weights.resize(first);
            continue;
        }
        // The weights of a unit whose text takes the collator's elements are known beforehand too.
        if (icu && NeedsOwnElements(unit))
            continue;
        spans[u] = {first, static_cast<uint8_t>(weights.size() - first)};
        keys->m_chars[u].kind = kPlain;
    }
    for (const std::u16string& pair : pairs)
        if (icu)
            ForEachWeight(icu, pair.data(), pair.size(), [&](uint32_t w) { return weights.push_back(w), true; });
    if (icu) {
        // A contraction that starts with a unit of the texts: where a text holds it, the
        // text's weights are the collator's own; its weights are known beforehand.
        if (!contractions)
            return nullptr;
        keys->m_seconds.assign(kUnits, 0);
        for (const std::u16string& contraction : *contractions) {
            if (!seenUnits[contraction[0]])
                continue;
            keys->m_contractions.push_back(contraction);
            keys->m_seconds[contraction[1]] = 1;
            if (keys->m_chars[contraction[0]].kind == kPlain)
                keys->m_chars[contraction[0]].kind = kStartsContraction;
            ForEachWeight(icu, contraction.data(), contraction.size(), [&](uint32_t w) { return weights.push_back(w), true; });
        }
        std::sort(keys->m_contractions.begin(), keys->m_contractions.end());
    }

    keys->m_weights = weights;
    std::sort(keys->m_weights.begin(), keys->m_weights.end());
    keys->m_weights.erase(std::unique(keys->m_weights.begin(), keys->m_weights.end()), keys->m_weights.end());
    if (keys->m_weights.size() >= 65535)
        return nullptr;
    keys->m_wide = keys->m_weights.size() >= 255;
    for (const auto& span : spans)
        keys->m_mostPerChar = std::max<std::size_t>(keys->m_mostPerChar, span.second);
    for (std::size_t u = 0; u < kUnits; ++u) {
        Char& c = keys->m_chars[u];
        if (c.kind == kOwnElements)
            continue;
        c.first = static_cast<uint32_t>(keys->m_ranks.size());
        c.count = spans[u].second;
        for (uint32_t w = spans[u].first; w < spans[u].first + spans[u].second; ++w) {
            const auto at = std::lower_bound(keys->m_weights.begin(), keys->m_weights.end(), weights[w]);
            keys->m_ranks.push_back(static_cast<uint16_t>(at - keys->m_weights.begin() + 1));
        }
        if (u < keys->m_asciiByte.size() && c.kind == kPlain && c.count == 1 && !keys->m_wide)
            keys->m_asciiByte[u] = static_cast<uint8_t>(keys->m_ranks.back());
    }
    keys->m_seconds.resize(kUnits, 0);
    keys->m_unitByte.assign(kUnits, 0);
    keys->m_starts.assign(kUnits, 0);
    for (std::size_t u = 0; u < kUnits; ++u) {
        const Char& c = keys->m_chars[u];
        if (c.kind != kOwnElements && c.count == 1 && !keys->m_wide)
            keys->m_unitByte[u] = static_cast<uint8_t>(keys->m_ranks[c.first]);
        keys->m_starts[u] = c.kind == kStartsContraction;
    }
    // A character that starts contractions only with others beyond ASCII never contracts in a text of ASCII alone.
    keys->m_inAscii = {};
    std::copy(keys->m_asciiByte.begin(), keys->m_asciiByte.end(), keys->m_inAscii.begin());
    std::array<bool, 0x80> contractsInAscii{};
    for (const std::u16string& contraction : keys->m_contractions)
        if (contraction[0] < 0x80 && std::all_of(contraction.begin(), contraction.end(), [](char16_t u) { return u < 0x80; }))
            contractsInAscii[contraction[0]] = true;
    for (std::size_t u = 0; u < keys->m_asciiByte.size(); ++u) {
        const Char& c = keys->m_chars[u];
        if (c.kind == kStartsContraction && !contractsInAscii[u] && c.count == 1 && !keys->m_wide)
            keys->m_inAscii[u] = static_cast<uint8_t>(keys->m_ranks[c.first]);
    }
    return keys;
}

std::size_t PrimaryKeys::Room(std::size_t bytes) const
{
    // A unit is a byte at most, with a few weights each; a text's own elements seldom bring more.
    return std::max<std::size_t>(bytes * m_mostPerChar, 64) * (m_wide ? 2 : 1);
}

void PrimaryKeys::Put(uint32_t rank, std::vector<uint8_t>& arena) const
{
    if (m_wide)
        arena.push_back(static_cast<uint8_t>(rank >> 8));
    arena.push_back(static_cast<uint8_t>(rank));
}

template <class Unit> bool PrimaryKeys::ContractionAt(const Unit* units, std::size_t count, std::size_t at) const
{
    if (at + 1 == count || !m_seconds[units[at + 1]])
        return false;  // As with most units, no contraction goes on with the next unit.
    auto it = std::lower_bound(m_contractions.begin(), m_contractions.end(), std::u16string(1, units[at]));
    for (; it != m_contractions.end() && (*it)[0] == units[at]; ++it)
        if (it->size() <= count - at && std::equal(it->begin(), it->end(), units + at))
            return true;
    return false;
}

bool PrimaryKeys::AppendElements(const UCollator* icu, const char16_t* units, std::size_t count,
                                 std::vector<uint8_t>& arena) const
{
    return ForEachWeight(icu, units, count, [&](uint32_t w) {
        const auto at = std::lower_bound(m_weights.begin(), m_weights.end(), w);
        if (at == m_weights.end() || *at != w)
            return false;
        Put(static_cast<uint32_t>(at - m_weights.begin() + 1), arena);
        return true;
    });
}

template <class Unit> uint8_t* PrimaryKeys::WriteUnits(const Unit* units, std::size_t count, uint8_t* out) const
{
    // The table is held here, as stores through out could otherwise alias any member.
    const Char* chars = m_chars.data();
    const uint16_t* ranks = m_ranks.data();
    const bool wide = m_wide;
    const uint8_t* asciiByte = m_asciiByte.data();
    for (std::size_t u = 0; u < count; ++u) {
        if (units[u] < 0x80 && asciiByte[units[u]] != 0) {
            *out++ = asciiByte[units[u]];
            continue;
        }
        const Char c = chars[units[u]];
        if (c.kind != kPlain && (c.kind == kOwnElements || ContractionAt(units, count, u)))
            return nullptr;
        for (uint32_t r = c.first; r < c.first + c.count; ++r) {
            if (wide)
                *out++ = static_cast<uint8_t>(ranks[r] >> 8);
            *out++ = static_cast<uint8_t>(ranks[r]);
        }
    }
    return out;
}

uint8_t* PrimaryKeys::WriteSimple(const char16_t* units, std::size_t count, uint8_t* out) const
{
    bool other = false;
    for (std::size_t u = 0; u < count; ++u) {
        const uint8_t byte = m_unitByte[units[u]];
        out[u] = byte;
        const char16_t next = u + 1 < count ? units[u + 1] : 0;
        other |= (byte == 0) | (m_starts[units[u]] & m_seconds[next]);
    }
    return other ? nullptr : out + count;
}

uint8_t* PrimaryKeys::Write(const UCollator* icu, std::string_view text, uint8_t* out) const
{
    // Most texts are ASCII characters of a weight each, which take no branch to mispredict.
    bool other = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const uint8_t byte = m_inAscii[static_cast<unsigned char>(text[i])];
        out[i] = byte;
        other |= byte == 0;
    }
    if (!other)
        return out + text.size();
    if (IsAscii(text))  // Its bytes are its units.
        if (uint8_t* end = WriteUnits(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out))
            return end;
    const UnitsOf units(text);
    if (uint8_t* end = WriteSimple(units.data(), units.size(), out))
        return end;
    if (uint8_t* end = WriteUnits(units.data(), units.size(), out))
        return end;
    std::vector<uint8_t> own;
    if (!icu || !AppendElements(icu, units.data(), units.size(), own) || own.size() > Room(text.size()))
        return nullptr;
    return std::copy(own.begin(), own.end(), out);
}

}  // namespace qm
