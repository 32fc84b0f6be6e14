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
#include <atomic>
#include <future>
#include <optional>

namespace qm {

// QCollator's own collator, opened as Qt opens it: QCollator offers no sort key whose bytes
// can be laid out flat, and its keys cost twice the time of the comparisons they save.
struct TextCollation::Collator {
    UCollator* icu = nullptr;  // none in the C locale: UTF-16 code units in order, as QCollator has it
    // Read on a thread of their own from the start, through a clone: that takes longer than
    // most of what comes before the texts' keys need them.
    std::shared_future<std::optional<std::vector<std::u16string>>> contractions;
    ~Collator()
    {
        if (contractions.valid())
            contractions.wait();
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
    UCollator* clone = ucol_clone(icu, &status);  // made here: the thread touches nothing this one uses
    m_collator->contractions = std::async(std::launch::async, [clone, cloned = U_SUCCESS(status)] {
        if (!cloned)
            return std::optional<std::vector<std::u16string>>();
        auto contractions = PrimaryKeys::Contractions(clone);
        ucol_close(clone);
        return contractions;
    });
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

// How many texts ahead a walk through them has fetched into the caches: a record's text takes
// little work, and a walk through a million of them took about 8 ms less than with 16 ahead.
constexpr std::size_t kReadAhead = 64;

// The length of a text's key, written to key (grown as needed): with primaries its
// first-level key, else the collator's sort key (without one, the UTF-16 units, big-endian).
// None when a first-level key could not be made.
std::optional<uint32_t> KeyOf(const PrimaryKeys* primaries, const UCollator* icu, std::string_view text,
                              std::vector<uint8_t>& key)
{
    if (primaries) {
        const std::size_t room = primaries->Room(text.size());
        if (key.size() < room)
            key.resize(room);
        const uint8_t* end = primaries->Write(icu, text, key.data());
        if (!end)
            return std::nullopt;
        return static_cast<uint32_t>(end - key.data());
    }
    const QString units = BytesToDisplay(text);
    const auto* data = reinterpret_cast<const UChar*>(units.utf16());
    const auto count = static_cast<int32_t>(units.size());
    if (!icu) {
        key.resize(std::max<std::size_t>(key.size(), 2 * units.size()));
        for (int32_t u = 0; u < count; ++u) {
            key[2 * static_cast<std::size_t>(u)] = static_cast<uint8_t>(data[u] >> 8);
            key[2 * static_cast<std::size_t>(u) + 1] = static_cast<uint8_t>(data[u]);
        }
        return static_cast<uint32_t>(2 * units.size());
    }
    int32_t length = ucol_getSortKey(icu, data, count, key.data(), static_cast<int32_t>(key.size()));
    if (static_cast<std::size_t>(length) > key.size()) {
        key.resize(static_cast<std::size_t>(length));
        length = ucol_getSortKey(icu, data, count, key.data(), length);
    }
    return static_cast<uint32_t>(length);
}

// How many first two bytes of keys there are.
constexpr std::size_t kLeads = std::size_t{1} << 16;

// A key's first two bytes: a key whose two are lower sorts lower.
std::size_t LeadOf(const KeyItem& item)
{
    return static_cast<std::size_t>(item.words[0] >> 48);
}

// A text kept in the memory of its item until the item is made: the pass that makes them
// reads the texts one after another, not a line of the records each.
constexpr std::size_t kStagedBytes = sizeof(KeyItem) - 1;
constexpr uint8_t kNotStaged = 0xFF;  // in the last byte, for a longer text; else its length

// Stages texts[from, to) in items[from, to) and marks what they hold in seen.
void Stage(const TextColumn& texts, std::size_t from, std::size_t to, KeyItem* items, PrimaryKeys::Seen& seen)
{
    for (std::size_t i = from; i < to; ++i) {
        if (i + kReadAhead < to)
            __builtin_prefetch(texts.Start(i + kReadAhead));
        const std::string_view text = texts[i];
        seen.Mark(text);
        auto* staged = reinterpret_cast<char*>(items + i);
        const bool fits = text.size() <= kStagedBytes;
        if (fits)
            std::memcpy(staged, text.data(), text.size());
        staged[kStagedBytes] = static_cast<char>(fits ? text.size() : kNotStaged);
    }
}

// What every so many texts hold.
PrimaryKeys::Seen SampleSeen(const TextColumn& texts)
{
    constexpr std::size_t kEvery = 64;
    PrimaryKeys::Seen seen;
    for (std::size_t i = 0; i < texts.size(); i += kEvery)
        seen.Mark(texts[i]);
    return seen;
}

std::string_view StagedText(const KeyItem* items, const TextColumn& texts, std::size_t i)
{
    const auto* staged = reinterpret_cast<const char*>(items + i);
    const auto length = static_cast<uint8_t>(staged[kStagedBytes]);
    return length == kNotStaged ? texts[i] : std::string_view(staged, length);
}

// The items of texts[from, to) into items[from, to) (from the texts staged there, if
// staged), the longer keys' tails kept, how many keys start with each two bytes (counted
// on in leads) and the longest key's length. False when a first-level key could not be
// made, here or (as failed tells) on the other thread.
bool MakeItems(const PrimaryKeys* primaries, const UCollator* icu, const TextColumn& texts, bool staged, std::size_t from,
               std::size_t to, KeyItem* items, KeyTails& tails, std::vector<uint32_t>& leads, uint32_t& longest,
               std::atomic<bool>& failed)
{
    std::vector<uint8_t> key(64);
    uint32_t longestHere = 0;  // not longest itself, which shares its line with the other thread's
    for (std::size_t i = from; i < to; ++i) {
        if (!staged && i + kReadAhead < to)
            __builtin_prefetch(texts.Start(i + kReadAhead));
        const std::optional<uint32_t> length = KeyOf(primaries, icu, staged ? StagedText(items, texts, i) : texts[i], key);
        if (!length || (i % 1024 == 0 && failed.load(std::memory_order_relaxed))) {
            failed = true;  // the other thread stops too
            return false;
        }
        std::fill(key.begin() + std::min(*length, kPrefixBytes), key.begin() + kPrefixBytes, 0);
        const auto index = static_cast<uint32_t>(i);
        items[i] = MakeKeyItem(index, key.data(), *length);
        tails.Keep(index, key.data(), *length);
        ++leads[LeadOf(items[i])];
        longestHere = std::max(longestHere, *length);
    }
    longest = longestHere;
    return true;
}

// Ranks a run of items with equal keys from rank on by their texts, as the collator compares
// them, and puts them by rank, then index: ranks[k] is run[k]'s. The rank after theirs.
uint32_t RankRun(const UCollator* icu, const TextColumn& texts, KeyItem* run, std::size_t size, uint32_t rank, uint32_t* ranks)
{
    const auto textOf = [&](const KeyItem& k) { return texts[k.index]; };
    if (std::all_of(run + 1, run + size, [&](const KeyItem& k) { return textOf(k) == textOf(run[0]); })) {
        std::sort(run, run + size, [](const KeyItem& a, const KeyItem& b) { return a.index < b.index; });
        std::fill(ranks, ranks + size, rank);  // one text, repeated
        return rank + 1;
    }
    std::sort(run, run + size, [&](const KeyItem& a, const KeyItem& b) { return textOf(a) < textOf(b); });
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // of equal texts: (first, past the last)
    for (std::size_t i = 0; i < size;) {
        std::size_t j = i + 1;
        while (j < size && textOf(run[j]) == textOf(run[i]))
            ++j;
        groups.emplace_back(i, j);
        i = j;
    }
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
        return CompareWith(icu, textOf(run[a.first]), textOf(run[b.first])) < 0;
    });
    std::vector<std::pair<uint32_t, KeyItem>> ranked;
    ranked.reserve(size);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0 && CompareWith(icu, textOf(run[groups[g - 1].first]), textOf(run[groups[g].first])) != 0)
            ++rank;
        for (std::size_t k = groups[g].first; k < groups[g].second; ++k)
            ranked.emplace_back(rank, run[k]);
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.index < b.second.index;
    });
    for (std::size_t k = 0; k < size; ++k) {
        ranks[k] = ranked[k].first;
        run[k] = ranked[k].second;
    }
    return rank + 1;
}

}  // namespace

TextCollation::TextOrder TextCollation::Order(const TextColumn& texts) const
{
    constexpr std::size_t kThreadedFrom = 20'000;
    const std::size_t n = texts.size();
    const bool both = n >= kThreadedFrom;
    const std::size_t half = both ? n / 2 : n;  // the texts [0, half) are the first thread's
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
    const std::unique_ptr<KeyItem[]> items(new KeyItem[n]);
    std::unique_ptr<KeyTails> tails;
    std::vector<uint32_t> leads[2];
    uint32_t longests[2] = {0, 0};
    std::atomic<bool> failed{false};
    const auto makeKeys = [&](const PrimaryKeys* primaries, bool staged) {
        tails = std::make_unique<KeyTails>(n, half);
        for (std::vector<uint32_t>& counts : leads)
            counts.assign(kLeads, 0);
        failed = false;
        OnTwo(both, [&](int h) {
            MakeItems(primaries, collators[h], texts, staged, h == 0 ? 0 : half, h == 0 ? half : n, items.get(), *tails, leads[h],
                      longests[h], failed);
        });
        return !failed;
    };
    const std::optional<std::vector<std::u16string>>* contractions = icu ? &m_collator->contractions.get() : nullptr;
    const auto tableOf = [&](PrimaryKeys::Seen seen) {
        return PrimaryKeys::For(icu, contractions && *contractions ? &**contractions : nullptr, std::move(seen));
    };
    // Most rosters hold no character that a table made of a sample of their texts lacks: the
    // keys are then made in one walk through the texts. Else what every text holds is marked
    // first, and the texts staged in their items' memory on the way, each half on a thread.
    std::unique_ptr<PrimaryKeys> primaries = both ? tableOf(SampleSeen(texts)) : nullptr;
    if (!primaries || !makeKeys(primaries.get(), false)) {
        PrimaryKeys::Seen seen[2];
        OnTwo(both, [&](int h) { Stage(texts, h == 0 ? 0 : half, h == 0 ? half : n, items.get(), seen[h]); });
        seen[0].Add(seen[1]);
        primaries = tableOf(std::move(seen[0]));
        if (!primaries || !makeKeys(primaries.get(), true))
            makeKeys(nullptr, !primaries);  // an attempt that failed has made items over some staged texts
    }

    // Both threads deal their halves' items by the keys' first two bytes (their lead) into a
    // second array: each lead's items together, the leads in order.
    std::vector<std::size_t> firsts(kLeads + 1, 0);  // of each lead's items
    for (std::size_t lead = 0; lead < kLeads; ++lead)
        firsts[lead + 1] = firsts[lead] + leads[0][lead] + leads[1][lead];
    std::unique_ptr<KeyItem[]> spare(new KeyItem[n]);
    OnTwo(both, [&](int h) {
        std::vector<std::size_t> at(firsts.begin(), firsts.end() - 1);
        if (h == 1)
            for (std::size_t lead = 0; lead < kLeads; ++lead)
                at[lead] += leads[0][lead];
        for (std::size_t i = h == 0 ? 0 : half; i < (h == 0 ? half : n); ++i)
            spare[at[LeadOf(items[i])]++] = items[i];
    });

    // Each lead's items sorted back, the largest leads first, each thread taking the next: the
    // work of a lead is not its size alone.
    std::vector<std::size_t> held;  // the leads that some keys start with
    for (std::size_t lead = 0; lead < kLeads; ++lead)
        if (firsts[lead + 1] > firsts[lead])
            held.push_back(lead);
    const auto countOf = [&](std::size_t lead) { return firsts[lead + 1] - firsts[lead]; };
    std::sort(held.begin(), held.end(), [&](std::size_t a, std::size_t b) { return countOf(a) > countOf(b); });
    const uint32_t longest = std::max(longests[0], longests[1]);
    const int lowest = longest >= kPrefixBytes ? 0 : static_cast<int>(kPrefixBytes - longest);
    std::atomic<std::size_t> next{0};
    OnTwo(both, [&](int) {
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < held.size();) {
            const std::size_t first = firsts[held[k]];
            SortKeys(items.get() + first, spare.get() + first, countOf(held[k]), lowest, *tails);
        }
    });
    spare.reset();

    // Ranked in two shares of about half each, split between two leads: every key of the first
    // sorts below every key of the second.
    std::size_t split = 0;
    while (split < kLeads && firsts[split + 1] <= n / 2)
        ++split;
    const std::size_t below = both ? firsts[split] : n;  // the first share's size
    std::vector<uint32_t> placeRanks(n);                 // the ranks of items[i]: written in turn, not all over
    uint32_t shareRanks[2] = {0, 0};
    OnTwo(both, [&](int s) {
        const std::size_t from = s == 0 ? 0 : below, to = s == 0 ? below : n;
        KeyItem* share = items.get() + from;
        const std::size_t size = to - from;
        uint32_t rank = 0;
        for (std::size_t i = 0; i < size;) {
            std::size_t j = i + 1;
            while (j < size && SameKey(share[j - 1], share[j], *tails))
                ++j;
            if (j - i == 1)
                placeRanks[from + i] = rank++;
            else
                rank = RankRun(collators[s], texts, share + i, j - i, rank, placeRanks.data() + from + i);
            i = j;
        }
        shareRanks[s] = rank;
    });
    if (clone)
        ucol_close(clone);

    // the second share's ranks follow the first's
    TextOrder sorted{std::vector<uint32_t>(n), std::vector<int32_t>(n),
                     std::vector<int32_t>(std::size_t{shareRanks[0]} + shareRanks[1])};
    OnTwo(both, [&](int s) {
        const std::size_t from = s == 0 ? 0 : below, to = s == 0 ? below : n;
        const uint32_t base = s == 0 ? 0 : shareRanks[0];
        for (std::size_t i = from; i < to; ++i) {
            const uint32_t rank = placeRanks[i] + base;
            sorted.order[i] = static_cast<int32_t>(items[i].index);
            sorted.ranks[items[i].index] = rank;
            if (i == from || placeRanks[i] != placeRanks[i - 1])
                sorted.firsts[rank] = sorted.order[i];
        }
    });
    return sorted;
}

}  // namespace qm
