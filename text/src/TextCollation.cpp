#include "text/TextCollation.h"

#include "text/BytesAsText.h"

#include "IcuHolders.h"
#include "OnTwo.h"
#include "PrimaryKeys.h"
#include "SortKeys.h"

#include <QLocale>
#include <QString>

#include <unicode/ucol.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace qm {

// TextCollation opens QCollator's own collator as Qt opens it: QCollator offers no sort key whose
// bytes can be laid out flat, and its keys cost twice the time of the comparisons they save.
struct TextCollation::Collator {
    CollatorHolder icu;  // There is none in the C locale, where UTF-16 code units go in order, as QCollator has it.

    // Returns the collator's contractions, read at the first order that needs them, or null
    // where they could not all be read.
    const std::vector<std::u16string>* Contractions()
    {
        if (!contractionsRead) {
            contractions = PrimaryKeys::Contractions(icu.get());
            contractionsRead = true;
        }
        return contractions ? &*contractions : nullptr;
    }

private:
    bool contractionsRead = false;
    std::optional<std::vector<std::u16string>> contractions;
};

TextCollation::TextCollation() : m_collator(std::make_unique<Collator>())
{
    const QLocale locale = QLocale().collation();
    if (locale.language() == QLocale::C)
        return;
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = locale.bcp47Name().replace('-', '_').toLatin1();
    CollatorHolder icu(ucol_open(name.constData(), &status));
    if (U_FAILURE(status))
        return;
    ucol_setAttribute(icu.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(icu.get(), UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
    ucol_setAttribute(icu.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(icu.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_SUCCESS(status))
        m_collator->icu = std::move(icu);
}

TextCollation::~TextCollation() = default;

namespace {

// Returns <0, 0 or >0, as QCollator::compare gives it, for icu or a clone of it.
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
    return CompareWith(m_collator->icu.get(), a, b);
}

namespace {

// A walk through the texts fetches this many ahead into the caches: a record's text takes
// little work, and a walk through a million of them took about 8 ms less than with 16 ahead.
constexpr std::size_t kReadAhead = 64;

// Returns the length of a text's key, written to key (grown as needed): with primaries its
// first-level key, else the collator's sort key (without one, the UTF-16 units, big-endian). It
// returns none when a first-level key could not be made.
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

// The first two bytes of a key take this many values.
constexpr std::size_t kLeads = std::size_t{1} << 16;

// Returns a key's first two bytes: a key whose two are lower sorts lower.
std::size_t LeadOf(const KeyItem& item)
{
    return static_cast<std::size_t>(item.words[0] >> 48);
}

// A text is kept in the memory of its item until the item is made, so the pass that makes them
// reads the texts one after another, not a line of the records each.
constexpr std::size_t kStagedBytes = sizeof(KeyItem) - 1;
constexpr uint8_t kNotStaged = 0xFF;  // It sits in the last byte for a longer text; else that byte holds its length.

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

// Returns what every so many texts hold.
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

// Makes the items of texts[from, to) into items[from, to) (from the texts staged there, if
// staged), keeps the longer keys' tails, counts how many keys start with each two bytes
// (counted on in leads) and finds the longest key's length. It returns false when a first-level
// key could not be made, here or (as failed tells) on the other thread.
bool MakeItems(const PrimaryKeys* primaries, const UCollator* icu, const TextColumn& texts, bool staged, std::size_t from,
               std::size_t to, KeyItem* items, KeyTails& tails, std::vector<uint32_t>& leads, uint32_t& longest,
               std::atomic<bool>& failed)
{
    std::vector<uint8_t> key(64);
    uint32_t longestHere = 0;  // The loop keeps its own count, since longest shares its cache line with the other thread's.
    for (std::size_t i = from; i < to; ++i) {
        if (!staged && i + kReadAhead < to)
            __builtin_prefetch(texts.Start(i + kReadAhead));
        const std::optional<uint32_t> length = KeyOf(primaries, icu, staged ? StagedText(items, texts, i) : texts[i], key);
        if (!length || (i % 1024 == 0 && failed.load(std::memory_order_relaxed))) {
            failed = true;  // The other thread stops too.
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
// them, and puts them by rank, then index: ranks[k] is run[k]'s. It returns the rank after
// theirs.
uint32_t RankRun(const UCollator* icu, const TextColumn& texts, KeyItem* run, std::size_t size, uint32_t rank, uint32_t* ranks)
{
    const auto textOf = [&](const KeyItem& k) { return texts[k.index]; };
    if (std::all_of(run + 1, run + size, [&](const KeyItem& k) { return textOf(k) == textOf(run[0]); })) {
        std::sort(run, run + size, [](const KeyItem& a, const KeyItem& b) { return a.index < b.index; });
        std::fill(ranks, ranks + size, rank);  // The run holds one text, repeated.
        return rank + 1;
    }
    std::sort(run, run + size, [&](const KeyItem& a, const KeyItem& b) { return textOf(a) < textOf(b); });
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // Each group of equal texts goes here as (first, past the last).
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

// Ordering does the work of one Order, a phase a function: it makes the texts' keys, deals their
// items by the keys' first two bytes, sorts each lead's items back, ranks them in two shares and
// writes them out. From 20,000 texts on, each phase works on two threads (OnTwo).
class Ordering {
public:
    Ordering(const UCollator* icu, const std::vector<std::u16string>* contractions, const TextColumn& texts)
        : m_texts(texts), m_n(texts.size()), m_both(m_n >= kThreadedFrom), m_half(m_both ? m_n / 2 : m_n), m_icu(icu),
          m_contractions(contractions), m_items(new KeyItem[m_n])
    {
        if (icu && m_both) {
            UErrorCode status = U_ZERO_ERROR;
            m_clone.reset(ucol_clone(icu, &status));
            if (U_FAILURE(status))
                m_clone.reset();
        }
        m_collators[0] = icu;
        m_collators[1] = m_clone ? m_clone.get() : icu;
    }

    // Makes the keys of each half of the texts: first-level keys where the collator allows them
    // (their ties are told apart by the collator when ranked), else its full sort keys. Most
    // rosters hold no character that a table made of a sample of their texts lacks: the keys
    // are then made in one walk through the texts. Else what every text holds is marked first,
    // and the texts staged in their items' memory on the way.
    void MakeKeys()
    {
        std::unique_ptr<PrimaryKeys> primaries = m_both ? TableOf(SampleSeen(m_texts)) : nullptr;
        if (primaries && KeyEach(primaries.get(), false))
            return;
        primaries = TableOf(StageEach());
        if (primaries && KeyEach(primaries.get(), true))
            return;
        // With no table, or a table of every character the texts hold that still lacks a weight
        // a text's own elements bring, the keys are the collator's sort keys. A table that
        // failed has made items over some of the staged texts.
        KeyEach(nullptr, !primaries);
    }

    // Deals both halves' items by the keys' first two bytes (their lead) into a second array:
    // each lead's items together, the leads in order.
    void DealByLead()
    {
        m_firsts.assign(kLeads + 1, 0);
        for (std::size_t lead = 0; lead < kLeads; ++lead)
            m_firsts[lead + 1] = m_firsts[lead] + m_leads[0][lead] + m_leads[1][lead];
        m_spare.reset(new KeyItem[m_n]);
        OnTwo(m_both, [&](int h) {
            std::vector<std::size_t> at(m_firsts.begin(), m_firsts.end() - 1);
            if (h == 1)
                for (std::size_t lead = 0; lead < kLeads; ++lead)
                    at[lead] += m_leads[0][lead];
            for (std::size_t i = From(h); i < To(h); ++i)
                m_spare[at[LeadOf(m_items[i])]++] = m_items[i];
        });
    }

    // Sorts each lead's items back, the largest leads first, each thread taking the next: the
    // work of a lead is not its size alone.
    void SortEachLead()
    {
        std::vector<std::size_t> held;  // Only the leads that some keys start with go here.
        for (std::size_t lead = 0; lead < kLeads; ++lead)
            if (CountOf(lead) > 0)
                held.push_back(lead);
        std::sort(held.begin(), held.end(), [&](std::size_t a, std::size_t b) { return CountOf(a) > CountOf(b); });
        const uint32_t longest = std::max(m_longests[0], m_longests[1]);
        const int lowest = longest >= kPrefixBytes ? 0 : static_cast<int>(kPrefixBytes - longest);
        std::atomic<std::size_t> next{0};
        OnTwo(m_both, [&](int) {
            for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < held.size();) {
                const std::size_t first = m_firsts[held[k]];
                SortKeys(m_items.get() + first, m_spare.get() + first, CountOf(held[k]), lowest, *m_tails);
            }
        });
        m_spare.reset();
    }

    // Ranks the items in two shares of about half each, split between two leads: every key of
    // the first sorts below every key of the second. Runs of equal keys are ranked by the
    // collator.
    void RankShares()
    {
        std::size_t split = 0;
        while (split < kLeads && m_firsts[split + 1] <= m_n / 2)
            ++split;
        m_below = m_both ? m_firsts[split] : m_n;
        m_placeRanks.resize(m_n);
        OnTwo(m_both, [&](int s) {
            KeyItem* share = m_items.get() + ShareFrom(s);
            uint32_t* ranks = m_placeRanks.data() + ShareFrom(s);
            const std::size_t size = ShareTo(s) - ShareFrom(s);
            uint32_t rank = 0;
            for (std::size_t i = 0; i < size;) {
                std::size_t j = i + 1;
                while (j < size && SameKey(share[j - 1], share[j], *m_tails))
                    ++j;
                if (j - i == 1)
                    ranks[i] = rank++;
                else
                    rank = RankRun(m_collators[s], m_texts, share + i, j - i, rank, ranks + i);
                i = j;
            }
            m_shareRanks[s] = rank;
        });
    }

    // Writes out the ranks, the order and the first text of each rank, the second share's ranks
    // after the first's.
    TextCollation::TextOrder Written() const
    {
        TextCollation::TextOrder sorted{std::vector<uint32_t>(m_n), std::vector<int32_t>(m_n),
                                        std::vector<int32_t>(std::size_t{m_shareRanks[0]} + m_shareRanks[1])};
        OnTwo(m_both, [&](int s) {
            const uint32_t base = s == 0 ? 0 : m_shareRanks[0];
            for (std::size_t i = ShareFrom(s); i < ShareTo(s); ++i) {
                const uint32_t rank = m_placeRanks[i] + base;
                sorted.order[i] = static_cast<int32_t>(m_items[i].index);
                sorted.ranks[m_items[i].index] = rank;
                if (i == ShareFrom(s) || m_placeRanks[i] != m_placeRanks[i - 1])
                    sorted.firsts[rank] = sorted.order[i];
            }
        });
        return sorted;
    }

private:
    static constexpr std::size_t kThreadedFrom = 20'000;

    // These bound the texts of half h, whose keys thread h makes.
    std::size_t From(int h) const { return h == 0 ? 0 : m_half; }
    std::size_t To(int h) const { return h == 0 ? m_half : m_n; }
    // These bound the items of share s, which thread s ranks.
    std::size_t ShareFrom(int s) const { return s == 0 ? 0 : m_below; }
    std::size_t ShareTo(int s) const { return s == 0 ? m_below : m_n; }
    std::size_t CountOf(std::size_t lead) const { return m_firsts[lead + 1] - m_firsts[lead]; }

    std::unique_ptr<PrimaryKeys> TableOf(PrimaryKeys::Seen seen) const
    {
        return PrimaryKeys::For(m_icu, m_contractions, std::move(seen));
    }

    // Stages every text in its item's memory, each half on a thread, and returns what they hold.
    PrimaryKeys::Seen StageEach()
    {
        PrimaryKeys::Seen seen[2];
        OnTwo(m_both, [&](int h) { Stage(m_texts, From(h), To(h), m_items.get(), seen[h]); });
        seen[0].Add(seen[1]);
        return std::move(seen[0]);
    }

    // Makes every text's item with the table (or, without, the collator's sort keys), from the
    // texts staged if staged. It returns false when a first-level key could not be made.
    bool KeyEach(const PrimaryKeys* primaries, bool staged)
    {
        m_tails = std::make_unique<KeyTails>(m_n, m_half);
        for (std::vector<uint32_t>& counts : m_leads)
            counts.assign(kLeads, 0);
        m_failed = false;
        OnTwo(m_both, [&](int h) {
            MakeItems(primaries, m_collators[h], m_texts, staged, From(h), To(h), m_items.get(), *m_tails, m_leads[h],
                      m_longests[h], m_failed);
        });
        return !m_failed;
    }

    const TextColumn& m_texts;
    const std::size_t m_n;
    const bool m_both;
    const std::size_t m_half;  // The texts [0, half) are the first thread's.
    const UCollator* const m_icu;
    const std::vector<std::u16string>* const m_contractions;
    CollatorHolder m_clone;  // The second thread uses this clone.
    const UCollator* m_collators[2];

    std::unique_ptr<KeyItem[]> m_items;
    std::unique_ptr<KeyItem[]> m_spare;
    std::unique_ptr<KeyTails> m_tails;
    std::vector<uint32_t> m_leads[2];  // These count how many of each half's keys start with each two bytes.
    uint32_t m_longests[2] = {0, 0};
    std::atomic<bool> m_failed{false};
    std::vector<std::size_t> m_firsts;   // Each lead's items start at its entry here.
    std::size_t m_below = 0;             // The first share holds this many items.
    std::vector<uint32_t> m_placeRanks;  // The ranks of m_items[i] within its share are written in turn, not all over.
    uint32_t m_shareRanks[2] = {0, 0};
};

}  // namespace

TextCollation::TextOrder TextCollation::Order(const TextColumn& texts) const
{
    Ordering ordering(m_collator->icu.get(), m_collator->icu ? m_collator->Contractions() : nullptr, texts);
    ordering.MakeKeys();
    ordering.DealByLead();
    ordering.SortEachLead();
    ordering.RankShares();
    return ordering.Written();
}

}  // namespace qm
