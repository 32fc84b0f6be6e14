#include "platform/Collation.h"

#include "platform/CString.h"

#include "OnTwo.h"
#include "PrimaryKeys.h"
#include "SortKeys.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <unicode/ucol.h>

#include <algorithm>
#include <numeric>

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

namespace {

// <0, 0, >0 as QCollator::compare gives it, for icu or a clone of it.
int CompareWith(const UCollator* icu, std::string_view a, std::string_view b)
{
    const QString x = BytesToDisplay(a);
    const QString y = BytesToDisplay(b);
    if (x.isEmpty() || y.isEmpty())
        return x.isEmpty() ? (y.isEmpty() ? 0 : -1) : 1;
    if (!icu)
        return QString::compare(x, y, Qt::CaseSensitive);
    return ucol_strcoll(icu, reinterpret_cast<const UChar*>(x.utf16()), static_cast<int32_t>(x.size()),
                        reinterpret_cast<const UChar*>(y.utf16()), static_cast<int32_t>(y.size()));
}

}  // namespace

int TextCollation::Compare(std::string_view a, std::string_view b) const
{
    return CompareWith(m_collator->icu, a, b);
}

namespace {

// How many texts ahead a walk through them has fetched into the caches.
constexpr std::size_t kReadAhead = 16;

// The keys of texts[from, to) into arena, one after another from offsets on: the
// collator's sort keys (without one, the UTF-16 units, big-endian), or with primaries
// their first-level keys. False when a text's first-level key could not be made.
bool MakeKeys(const PrimaryKeys* primaries, const UCollator* icu, const std::vector<std::string_view>& texts, std::size_t from,
              std::size_t to, std::vector<uint8_t>& arena, std::vector<uint32_t>& offsets)
{
    arena.clear();
    offsets.clear();
    offsets.reserve(to - from + 1);
    if (primaries) {
        std::size_t used = 0;
        arena.resize((to - from) * 24);
        for (std::size_t i = from; i < to; ++i) {
            if (i + kReadAhead < to)
                __builtin_prefetch(texts[i + kReadAhead].data());
            offsets.push_back(static_cast<uint32_t>(used));
            const std::size_t room = primaries->Room(texts[i].size());
            if (arena.size() < used + room)
                arena.resize(std::max(arena.size() * 3 / 2, used + room));
            const uint8_t* end = primaries->Write(icu, texts[i], arena.data() + used);
            if (!end)
                return false;
            used = static_cast<std::size_t>(end - arena.data());
        }
        offsets.push_back(static_cast<uint32_t>(used));
        arena.resize(used);
        return true;
    }
    arena.reserve((to - from) * 32);
    for (std::size_t i = from; i < to; ++i) {
        offsets.push_back(static_cast<uint32_t>(arena.size()));
        const QString text = BytesToDisplay(texts[i]);
        const auto* units = reinterpret_cast<const UChar*>(text.utf16());
        const auto count = static_cast<int32_t>(text.size());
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
    return true;
}

// Puts a run of equal keys in the order their texts compare in (equal texts together) and
// gives each its rank from rank on, one for texts that compare equal; the rank after theirs.
uint32_t RankRun(const UCollator* icu, const std::vector<std::string_view>& texts, Keyed* run, std::size_t size, uint32_t rank,
                 uint32_t* ranks)
{
    const auto textOf = [&](const Keyed& k) { return texts[k.index]; };
    if (std::all_of(run + 1, run + size, [&](const Keyed& k) { return textOf(k) == textOf(run[0]); })) {
        std::fill(ranks, ranks + size, rank);  // one text, repeated
        return rank + 1;
    }
    std::sort(run, run + size, [&](const Keyed& a, const Keyed& b) { return textOf(a) < textOf(b); });
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // of equal texts: (first, past the last)
    for (std::size_t i = 0; i < size;) {
        std::size_t j = i + 1;
        while (j < size && textOf(run[j]) == textOf(run[i]))
            ++j;
        groups.emplace_back(i, j);
        i = j;
    }
    if (groups.size() > 1) {
        std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
            return CompareWith(icu, textOf(run[a.first]), textOf(run[b.first])) < 0;
        });
        std::vector<Keyed> ordered;
        for (const auto& [first, end] : groups)
            ordered.insert(ordered.end(), run + first, run + end);
        std::copy(ordered.begin(), ordered.end(), run);
    }
    std::size_t at = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0 && CompareWith(icu, textOf(run[at - 1]), textOf(run[at])) != 0)
            ++rank;
        for (std::size_t k = groups[g].first; k < groups[g].second; ++k)
            ranks[at++] = rank;
    }
    return rank + 1;
}

// The first two bytes of a key, zero beyond its end: a key whose two are lower sorts lower.
std::size_t LeadOf(const Keyed& k)
{
    return (k.length > 0 ? std::size_t{k.key[0]} << 8 : 0) | (k.length > 1 ? k.key[1] : 0);
}

}  // namespace

std::vector<uint32_t> TextCollation::Ranks(const std::vector<std::string_view>& texts) const
{
    constexpr std::size_t kThreadedFrom = 20'000;
    const std::size_t n = texts.size();
    const bool both = n >= kThreadedFrom;
    const UCollator* icu = m_collator->icu;
    UCollator* clone = nullptr;
    if (icu && both) {
        UErrorCode status = U_ZERO_ERROR;
        clone = ucol_clone(icu, &status);
        if (U_FAILURE(status))
            clone = nullptr;
    }
    const UCollator* collators[2] = {icu, clone ? clone : icu};

    // The keys of each half of the texts: first-level keys where the collator allows them
    // (their ties are told apart by the collator below), else its full sort keys.
    struct Half {
        std::vector<uint8_t> arena;
        std::vector<uint32_t> offsets;
        bool made = true;
    } halves[2];
    const auto makeKeys = [&](const PrimaryKeys* primaries) {
        OnTwo(both, [&](int h) {
            const std::size_t from = h == 0 ? 0 : n / 2, to = h == 0 && both ? n / 2 : n;
            halves[h].made = MakeKeys(primaries, collators[h], texts, from, to, halves[h].arena, halves[h].offsets);
        });
        return halves[0].made && halves[1].made;
    };
    const std::unique_ptr<PrimaryKeys> primaries = PrimaryKeys::For(icu, texts);
    if (!primaries || !makeKeys(primaries.get()))
        makeKeys(nullptr);

    // Split by the keys' first two bytes into two shares of about half each, which sort
    // and rank on their own: every key of the first sorts below every key of the second.
    const auto keyOf = [&](int h, std::size_t i) {
        const Half& half = halves[h];
        const std::size_t first = h == 0 ? 0 : n / 2;
        return Keyed{static_cast<uint32_t>(first + i), half.offsets[i + 1] - half.offsets[i],
                     half.arena.data() + half.offsets[i]};
    };
    std::vector<std::size_t> counts[2];
    OnTwo(both, [&](int h) {
        counts[h].assign(1 << 16, 0);
        for (std::size_t i = 0; i + 1 < halves[h].offsets.size(); ++i)
            ++counts[h][LeadOf(keyOf(h, i))];
    });
    std::size_t split = 1 << 16, below = n;
    if (both) {
        below = 0;
        for (split = 0; split < counts[0].size() && below + counts[0][split] + counts[1][split] <= n / 2; ++split)
            below += counts[0][split] + counts[1][split];
    }
    // each half's keys go to the shares, the first half's before the second's
    struct Share {
        std::vector<Keyed> keyed;
        std::vector<uint32_t> ranks;  // of keyed, in turn
    } shares[2];
    shares[0].keyed.resize(below);
    shares[1].keyed.resize(n - below);
    const std::size_t firstHalfBelow = both ? std::accumulate(counts[0].begin(), counts[0].begin() + split, std::size_t{0}) : n;
    OnTwo(both, [&](int h) {
        const std::size_t halfSize = halves[h].offsets.size() - 1;
        std::size_t at[2] = {h == 0 ? 0 : firstHalfBelow, h == 0 ? 0 : halves[0].offsets.size() - 1 - firstHalfBelow};
        for (std::size_t i = 0; i < halfSize; ++i) {
            const Keyed k = keyOf(h, i);
            const int s = LeadOf(k) < split ? 0 : 1;
            shares[s].keyed[at[s]++] = k;
        }
    });
    OnTwo(both, [&](int s) {
        Share& share = shares[s];
        std::vector<uint8_t> tied;
        SortKeys(share.keyed, tied);
        share.ranks.resize(share.keyed.size());
        uint32_t rank = 0;
        for (std::size_t i = 0; i < share.keyed.size();) {
            std::size_t j = i + 1;
            while (j < share.keyed.size() && tied[j])
                ++j;
            if (j - i == 1)
                share.ranks[i] = rank++;
            else
                rank = RankRun(collators[s], texts, share.keyed.data() + i, j - i, rank, share.ranks.data() + i);
            i = j;
        }
    });
    if (clone)
        ucol_close(clone);

    std::vector<uint32_t> ranks(n);
    const uint32_t firstShareRanks = shares[0].ranks.empty() ? 0 : shares[0].ranks.back() + 1;
    OnTwo(both, [&](int s) {
        const uint32_t base = s == 0 ? 0 : firstShareRanks;
        for (std::size_t i = 0; i < shares[s].keyed.size(); ++i)
            ranks[shares[s].keyed[i].index] = shares[s].ranks[i] + base;
    });
    return ranks;
}

}  // namespace qm
