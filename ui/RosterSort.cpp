#include "RosterSort.h"

#include "KeyIndex.h"
#include "OnTwo.h"
#include "StudentRecord.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {

// A walk through the records fetches this many ahead into the caches (with 16, the school
// names' first sort took about 10 ms more).
constexpr std::size_t kReadAhead = 64;

// From here on a change is sorted in afresh rather than placed row by row.
constexpr std::size_t kPlacedAtMost = 20'000;

using TextMember = char (StudentRecord::*)[kTextFieldSize];

// Null marks a column of numbers, and the callers use it as that test.
TextMember TextOf(RosterSort::Column column)
{
    switch (column) {
    case RosterSort::kName: return &StudentRecord::szName;
    case RosterSort::kCity: return &StudentRecord::szCity;
    case RosterSort::kCountry: return &StudentRecord::szCountry;
    default: return nullptr;
    }
}

// For columns where TextOf gives null: anything but kAge is read as the GPA. Both become unsigned
// integers, so that one comparison serves them.
uint64_t NumberOrder(RosterSort::Column column, const StudentRecord& record)
{
    return column == RosterSort::kAge ? AgeField::OrderOf(record.nAge) : GpaField::OrderOf(record.dGPA);
}

// Numbers the distinct values of a column as a walk through the records meets them. The
// table grows with the values, so that a column of few keeps it in the caches; one expected
// to hold many starts at their size.
template <class Value> class DistinctValues {
public:
    explicit DistinctValues(std::size_t expected)
    {
        std::size_t size = 1024;
        while (size < 2 * expected)
            size *= 2;
        m_slots.assign(size, Slot{0, -1});
        m_values.reserve(expected);
    }

    static uint32_t HashOf(const Value& value)
    {
        // The hash is mixed, because the hash of a number is the number, whose low bits alone
        // would crowd the table.
        return static_cast<uint32_t>((std::hash<Value>{}(value)*0x9E3779B97F4A7C15ull) >> 32);
    }
    // Hands the values, by id, and the copies of texts they point into to the caller.
    void MoveInto(std::vector<Value>& values, std::vector<std::unique_ptr<char[]>>& kept)
    {
        values.insert(values.end(), m_values.begin(), m_values.end());
        std::move(m_texts.begin(), m_texts.end(), std::back_inserter(kept));
        m_texts.clear();
    }
    // Fetches the slot where a value of this hash is looked for into the caches.
    void Prefetch(uint32_t hash) const { __builtin_prefetch(&m_slots[hash & Mask()]); }

    std::size_t size() const { return m_values.size(); }
    // Returns the value's id; a new value gets the next.
    uint32_t IdOf(const Value& value, uint32_t hash)
    {
        for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
            const Slot slot = m_slots[at];
            if (slot.id < 0) {
                if (2 * (m_values.size() + 1) > m_slots.size()) {
                    Grow();
                    return IdOf(value, hash);
                }
                m_slots[at] = {hash, static_cast<int32_t>(m_values.size())};
                m_values.push_back(Kept(value));
                return static_cast<uint32_t>(m_values.size() - 1);
            }
            if (slot.hash == hash && m_values[static_cast<std::size_t>(slot.id)] == value)
                return static_cast<uint32_t>(slot.id);
        }
    }

private:
    struct Slot {
        uint32_t hash;
        int32_t id;
    };
    // Works as a mask because the size is a power of two: it starts at 1024 and only doubles.
    std::size_t Mask() const { return m_slots.size() - 1; }
    // A text is compared with a copy of its own, close to the others, not with the record
    // that first held it, somewhere in the roster.
    Value Kept(const Value& value)
    {
        if constexpr (std::is_same_v<Value, std::string_view>) {
            constexpr std::size_t kChunk = 64 * 1024;
            // A full chunk is left as it is and a new one begun. The characters never move, so the
            // views in m_values stay valid even when m_texts reallocates.
            if (m_texts.empty() || m_textsUsed + value.size() > kChunk) {
                m_texts.push_back(std::make_unique<char[]>(kChunk));
                m_textsUsed = 0;
            }
            char* copy = m_texts.back().get() + m_textsUsed;
            std::copy(value.begin(), value.end(), copy);
            m_textsUsed += value.size();
            return {copy, value.size()};
        } else {
            return value;
        }
    }
    void Grow()
    {
        std::vector<Slot> old(m_slots.size() * 2, Slot{0, -1});
        old.swap(m_slots);
        // The ids stay the same, and the stored hashes spare hashing the values again. All entries
        // are distinct, so finding a free slot is enough.
        for (const Slot& slot : old)
            if (slot.id >= 0) {
                std::size_t at = slot.hash & Mask();
                while (m_slots[at].id >= 0)
                    at = (at + 1) & Mask();
                m_slots[at] = slot;
            }
    }

    std::vector<Slot> m_slots;
    std::vector<Value> m_values;
    std::vector<std::unique_ptr<char[]>> m_texts;  // The kept copies live here.
    std::size_t m_textsUsed = 0;                   // This much of the last copy is used.
};

// A column expected to hold this many distinct values or more is numbered on two threads, each
// value's slot fetched ahead: its table, beyond the caches, waits on memory for nearly every
// record, and the two halve the wait. A table of fewer stays in the caches, and is as quick on
// one thread, which never waits for a second core that other work may hold.
constexpr std::size_t kManyValues = 64 * 1024;

// Numbered gives a column's distinct values numbers: each record's id, and each id's value (a text
// is a copy kept here, close to the others).
template <class Value> struct Numbered {
    std::vector<uint32_t> ids;  // A record's position indexes it.
    std::vector<Value> values;  // An id indexes it.
    std::vector<std::unique_ptr<char[]>> kept;
};

// Numbers the values of the positions [0, n). For an expected kManyValues or more, there is a
// table on each of two threads, each thread taking the next stretch of records until none is
// left (a thread whose core is busy with other work takes fewer); the second table's ids come
// after the first's, so that a value both hold has two ids.
template <class Value, class ValueAt, class FetchAhead>
Numbered<Value> NumberValues(std::size_t n, std::size_t expected, ValueAt valueAt, FetchAhead fetchAhead)
{
    Numbered<Value> numbered;
    numbered.ids.resize(n);
    if (expected < kManyValues) {  // The table stays in the caches.
        DistinctValues<Value> distinct(expected);
        for (std::size_t p = 0; p < n; ++p) {
            if (p + kReadAhead < n)
                fetchAhead(p + kReadAhead);
            const Value value = valueAt(p);
            numbered.ids[p] = distinct.IdOf(value, DistinctValues<Value>::HashOf(value));
        }
        distinct.MoveInto(numbered.values, numbered.kept);
        return numbered;
    }
    constexpr std::size_t kStretch = 16 * 1024;
    const std::size_t stretches = (n + kStretch - 1) / kStretch;
    std::vector<uint8_t> numberedBy(stretches);  // Each stretch notes the thread that numbered it.
    std::atomic<std::size_t> next{0};
    std::unique_ptr<DistinctValues<Value>> tables[2];
    qm::OnTwo(true, [&](int h) {
        tables[h] = std::make_unique<DistinctValues<Value>>(expected / 2);
        DistinctValues<Value>& distinct = *tables[h];
        for (std::size_t stretch; (stretch = next.fetch_add(1, std::memory_order_relaxed)) < stretches;) {
            numberedBy[stretch] = static_cast<uint8_t>(h);
            const std::size_t from = stretch * kStretch, to = std::min(n, from + kStretch);
            // Each value's slot is fetched a few values ahead, and its record further ahead still.
            constexpr std::size_t kAhead = 16;
            Value values[kAhead];
            uint32_t hashes[kAhead];
            const auto take = [&](std::size_t p) {
                values[p % kAhead] = valueAt(p);
                distinct.Prefetch(hashes[p % kAhead] = DistinctValues<Value>::HashOf(values[p % kAhead]));
            };
            for (std::size_t p = from; p < std::min(to, from + kAhead); ++p)
                take(p);
            for (std::size_t p = from; p < to; ++p) {
                if (p + kReadAhead < n)
                    fetchAhead(p + kReadAhead);
                numbered.ids[p] = distinct.IdOf(values[p % kAhead], hashes[p % kAhead]);
                if (p + kAhead < to)
                    take(p + kAhead);
            }
        }
    });
    const auto offset = static_cast<uint32_t>(tables[0]->size());
    for (std::size_t stretch = 0; stretch < stretches; ++stretch)
        if (numberedBy[stretch] == 1)
            for (std::size_t p = stretch * kStretch; p < std::min(n, (stretch + 1) * kStretch); ++p)
                numbered.ids[p] += offset;
    for (auto& table : tables)
        table->MoveInto(numbered.values, numbered.kept);
    return numbered;
}

// Sampled keeps what the first few thousand texts tell of the column: whether they are nearly all
// different, and how many distinct texts the whole column may hold (those seen, and as many more
// for the rest as the share of texts seen once foretells).
struct Sampled {
    bool mostlyDistinct = false;
    std::size_t expected = 0;
};
template <class ValueAt> Sampled Sample(std::size_t n, ValueAt valueAt)
{
    constexpr std::size_t kSample = 8192;
    if (n < 4 * kSample)
        return {};
    std::vector<std::string_view> sample;
    for (std::size_t p = 0; p < kSample; ++p)
        sample.push_back(valueAt(p));
    std::sort(sample.begin(), sample.end());
    std::size_t distinct = 0, once = 0;
    for (std::size_t i = 0; i < kSample;) {
        std::size_t j = i + 1;
        while (j < kSample && sample[j] == sample[i])
            ++j;
        ++distinct;
        once += j - i == 1;
        i = j;
    }
    return {distinct > kSample * 3 / 4, distinct + once * (n - kSample) / kSample};
}

// Finds each rank's first position, and the positions by rank then position.
void GroupByRank(const std::vector<uint32_t>& rank, std::size_t ranks, std::vector<int32_t>& holder, std::vector<int32_t>& order)
{
    // A counting sort. The counts are stored one place up, so that after the summing start[r] is
    // where rank r begins. Ranks {1, 0, 1} give starts {0, 1, 3}, order {1, 0, 2} and holders {1,
    // 0}.
    std::vector<uint32_t> start(ranks + 1, 0);
    for (const uint32_t r : rank)
        ++start[r + 1];
    for (std::size_t r = 0; r < ranks; ++r)
        start[r + 1] += start[r];
    order.resize(rank.size());
    holder.assign(ranks, -1);
    // Walking the positions upwards keeps equal values in file order and makes the lowest position
    // of each rank its holder.
    for (std::size_t p = 0; p < rank.size(); ++p) {
        const uint32_t r = rank[p];
        if (holder[r] < 0)
            holder[r] = static_cast<int32_t>(p);
        order[start[r]++] = static_cast<int32_t>(p);
    }
}

}  // namespace

RosterSort::RosterSort(const RecordArray& records) : m_records(records) {}

RosterSort::~RosterSort() = default;

// A column clicked again switches between ascending and descending; another column starts
// ascending. A number outside the columns turns sorting off.
void RosterSort::Click(int column)
{
    if (column <= kNo || column >= kColumns) {
        m_column = kNo;
        m_descending = false;
        return;
    }
    // Must come before m_column is set, since it compares with the column sorted by until now.
    m_descending = m_column == column && !m_descending;
    m_column = column;
}

// Compares the records as they are now, by position. For a text column m_collation must exist
// already; Current creates it before it builds the first text ranking.
int RosterSort::Compare(Column column, int32_t a, int32_t b) const
{
    const StudentRecord& x = m_records[static_cast<std::size_t>(a)];
    const StudentRecord& y = m_records[static_cast<std::size_t>(b)];
    if (const TextMember text = TextOf(column))
        return m_collation->Compare(FieldText(x.*text), FieldText(y.*text));
    const uint64_t u = NumberOrder(column, x);
    const uint64_t v = NumberOrder(column, y);
    return u < v ? -1 : u > v ? 1 : 0;
}

RosterSort::Ranking RosterSort::Build(Column column)
{
    // Each distinct value is ranked once: most columns hold a few hundred.
    const std::size_t n = m_records.size();
    Ranking r;
    std::vector<uint32_t> ranksOfIds;
    if (const TextMember text = TextOf(column)) {
        const auto textAt = [&](std::size_t p) { return FieldText(m_records[p].*text); };
        const Sampled sampled = Sample(n, textAt);
        if (sampled.mostlyDistinct) {
            // Numbering them would cost more than sorting each text.
            const qm::TextColumn fields(m_records.front().*text, sizeof(StudentRecord), kTextFieldSize, n);
            qm::TextCollation::TextOrder sorted = m_collation->Order(fields);
            r.rank = std::move(sorted.ranks);
            r.order = std::move(sorted.order);
            r.holder = std::move(sorted.firsts);
            return r;
        }
        Numbered<std::string_view> numbered = NumberValues<std::string_view>(
            n, sampled.expected, textAt, [&](std::size_t p) { __builtin_prefetch(&(m_records[p].*text)); });
        r.rank = std::move(numbered.ids);
        ranksOfIds = m_collation->Order(qm::TextColumn(numbered.values)).ranks;  // A text both halves hold gets one rank.
    } else {
        const auto numberAt = [&](std::size_t p) { return NumberOrder(column, m_records[p]); };
        Numbered<uint64_t> numbered = NumberValues<uint64_t>(n, 0, numberAt, [](std::size_t) {});
        r.rank = std::move(numbered.ids);
        std::vector<std::pair<uint64_t, uint32_t>> keyed(numbered.values.size());
        for (std::size_t id = 0; id < keyed.size(); ++id)
            keyed[id] = {numbered.values[id], static_cast<uint32_t>(id)};
        std::sort(keyed.begin(), keyed.end());
        ranksOfIds.resize(keyed.size());
        uint32_t rank = 0;
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            rank += i > 0 && keyed[i].first != keyed[i - 1].first;
            ranksOfIds[keyed[i].second] = rank;
        }
    }
    std::size_t ranks = 0;
    for (const uint32_t rank : ranksOfIds)
        ranks = std::max<std::size_t>(ranks, rank + 1);
    for (uint32_t& rank : r.rank)
        rank = ranksOfIds[rank];
    GroupByRank(r.rank, ranks, r.holder, r.order);
    return r;
}

// Builds the ranking at first use and keeps it until a notification drops it. Null when no column
// is sorted by.
RosterSort::Ranking* RosterSort::Current()
{
    if (!Sorted())
        return nullptr;
    std::unique_ptr<Ranking>& slot = m_rankings[static_cast<std::size_t>(m_column)];
    if (!slot) {
        if (TextOf(static_cast<Column>(m_column)) && !m_collation)
            m_collation = std::make_unique<qm::TextCollation>();
        slot = std::make_unique<Ranking>(Build(static_cast<Column>(m_column)));
    }
    return slot.get();
}

PositionList RosterSort::Arrange(const PositionList* shown)
{
    try {
        return Arranged(shown);
    } catch (const std::bad_alloc&) {
        // The file's order needs nothing more.
        Changed();
        Click(kNo);
        m_outOfMemory = true;
        return shown ? *shown : PositionList{};
    }
}

PositionList RosterSort::Arranged(const PositionList* shown)
{
    Ranking* r = Current();
    if (!r)
        return shown ? *shown : PositionList{};
    std::vector<uint64_t> marks;
    if (shown) {
        marks.assign(m_records.size() / 64 + 1, 0);
        for (const int32_t p : *shown)
            marks[static_cast<std::size_t>(p) / 64] |= uint64_t{1} << (static_cast<std::size_t>(p) % 64);
    }
    PositionList rows;
    rows.reserve(shown ? shown->size() : r->order.size());
    const auto take = [&](std::size_t from, std::size_t to) {
        if (!shown) {
            rows.insert(rows.end(), r->order.begin() + static_cast<std::ptrdiff_t>(from),
                        r->order.begin() + static_cast<std::ptrdiff_t>(to));
            return;
        }
        for (std::size_t i = from; i < to; ++i) {
            const auto p = static_cast<std::size_t>(r->order[i]);
            if (marks[p / 64] >> (p % 64) & 1)
                rows.push_back(r->order[i]);
        }
    };
    if (!m_descending) {
        take(0, r->order.size());
        return rows;
    }
    // The groups go from the last rank down, each in file order; the ranks, scattered as the
    // order goes, are fetched ahead.
    const auto rankAt = [&r](std::size_t i) { return r->rank[static_cast<std::size_t>(r->order[i])]; };
    std::size_t end = r->order.size();
    uint32_t before = end > 0 ? rankAt(end - 1) : 0;  // The loop keeps the rank at i - 1 here.
    for (std::size_t i = end; i > 0; --i) {
        if (i > kReadAhead)
            __builtin_prefetch(&r->rank[static_cast<std::size_t>(r->order[i - 1 - kReadAhead])]);
        const uint32_t rank = before;
        before = i > 1 ? rankAt(i - 2) : 0;
        if (i == 1 || before != rank) {
            take(i - 1, end);
            end = i - 1;
        }
    }
    return rows;
}

void RosterSort::Place(Ranking& r, std::vector<int32_t> positions) const
{
    const auto column = static_cast<Column>(m_column);
    // A spot tells where each new value stands among the ranks: (first rank not below it, equal to it).
    struct Spot {
        std::size_t rank;
        int32_t position;
    };
    std::vector<Spot> fresh;
    for (const int32_t p : positions) {
        std::size_t lo = 0, hi = r.holder.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (Compare(column, r.holder[mid], p) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < r.holder.size() && Compare(column, r.holder[lo], p) == 0)
            r.rank[static_cast<std::size_t>(p)] = static_cast<uint32_t>(lo);
        else
            fresh.push_back({lo, p});
    }
    if (!fresh.empty()) {
        std::sort(fresh.begin(), fresh.end(), [&](const Spot& a, const Spot& b) {
            if (a.rank != b.rank)
                return a.rank < b.rank;
            const int c = Compare(column, a.position, b.position);
            return c != 0 ? c < 0 : a.position < b.position;
        });
        // These count the new values, each once, and how many of them come before each old rank.
        std::vector<uint32_t> before(r.holder.size() + 1, 0);
        std::vector<int32_t> newHolders;
        std::vector<std::size_t> newAt;
        std::vector<uint32_t> freshRanks(fresh.size());
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            const bool same =
                i > 0 && fresh[i].rank == fresh[i - 1].rank && Compare(column, fresh[i].position, fresh[i - 1].position) == 0;
            if (!same) {
                newHolders.push_back(fresh[i].position);
                newAt.push_back(fresh[i].rank + newHolders.size() - 1);
                ++before[fresh[i].rank];
            }
            freshRanks[i] = static_cast<uint32_t>(newAt.back());
            r.rank[static_cast<std::size_t>(fresh[i].position)] = 0;  // The real rank is given below.
        }
        for (std::size_t i = 1; i < before.size(); ++i)
            before[i] += before[i - 1];
        // An old rank moves up by the new values at or below its place.
        for (uint32_t& rank : r.rank)
            rank += before[rank];
        for (std::size_t i = 0; i < fresh.size(); ++i)
            r.rank[static_cast<std::size_t>(fresh[i].position)] = freshRanks[i];
        std::vector<int32_t> holder(r.holder.size() + newHolders.size(), -1);
        for (std::size_t old = 0; old < r.holder.size(); ++old)
            holder[old + before[old]] = r.holder[old];
        for (std::size_t i = 0; i < newHolders.size(); ++i)
            holder[newAt[i]] = newHolders[i];
        r.holder = std::move(holder);
    }
    const auto byRank = [&r](int32_t a, int32_t b) {
        const uint32_t x = r.rank[static_cast<std::size_t>(a)], y = r.rank[static_cast<std::size_t>(b)];
        return x != y ? x < y : a < b;
    };
    std::sort(positions.begin(), positions.end(), byRank);
    const std::size_t middle = r.order.size();
    r.order.insert(r.order.end(), positions.begin(), positions.end());
    std::inplace_merge(r.order.begin(), r.order.begin() + static_cast<std::ptrdiff_t>(middle), r.order.end(), byRank);
}

void RosterSort::Unplace(Ranking& r, const std::vector<int32_t>& positions) const
{
    const auto byRank = [&r](int32_t a, int32_t b) {
        const uint32_t x = r.rank[static_cast<std::size_t>(a)], y = r.rank[static_cast<std::size_t>(b)];
        return x != y ? x < y : a < b;
    };
    constexpr std::size_t kFound = 64;  // Up to this many are looked up in the order, and more are marked.
    if (positions.size() <= kFound) {
        for (const int32_t p : positions)
            if (const auto at = std::lower_bound(r.order.begin(), r.order.end(), p, byRank); at != r.order.end() && *at == p)
                r.order.erase(at);
    } else {
        std::vector<uint8_t> gone(r.rank.size(), 0);
        for (const int32_t p : positions)
            gone[static_cast<std::size_t>(p)] = 1;
        std::erase_if(r.order, [&gone](int32_t p) { return gone[static_cast<std::size_t>(p)] != 0; });
    }
    // A rank whose holder went is held by the first of its group that stays, or goes.
    std::vector<uint8_t> emptied(r.holder.size(), 0);
    bool anyEmptied = false;
    for (const int32_t p : positions) {
        const uint32_t rank = r.rank[static_cast<std::size_t>(p)];
        if (r.holder[rank] != p)
            continue;
        const auto at = std::lower_bound(r.order.begin(), r.order.end(), rank,
                                         [&r](int32_t q, uint32_t k) { return r.rank[static_cast<std::size_t>(q)] < k; });
        if (at != r.order.end() && r.rank[static_cast<std::size_t>(*at)] == rank) {
            r.holder[rank] = *at;
        } else {
            emptied[rank] = 1;
            anyEmptied = true;
        }
    }
    if (!anyEmptied)
        return;
    std::vector<uint32_t> renumbered(r.holder.size());
    std::vector<int32_t> holder;
    for (std::size_t rank = 0; rank < r.holder.size(); ++rank) {
        renumbered[rank] = static_cast<uint32_t>(holder.size());
        if (!emptied[rank])
            holder.push_back(r.holder[rank]);
    }
    // The positions taken out get ranks that mean nothing, as their callers erase or place them.
    for (uint32_t& rank : r.rank)
        rank = renumbered[rank];
    r.holder = std::move(holder);
}

// The notifications adjust the current column alone. Rankings of other columns would describe the
// old records, so they go and are built again when sorted by.
void RosterSort::DropOthers()
{
    for (std::size_t c = 0; c < m_rankings.size(); ++c)
        if (static_cast<int>(c) != m_column)
            m_rankings[c].reset();
}

void RosterSort::Follow(const RosterChange& change)
{
    try {
        FollowKept(change);
    } catch (const std::bad_alloc&) {
        Changed();  // The order is worked out afresh when next needed.
    }
}

void RosterSort::FollowKept(const RosterChange& change)
{
    using Kind = RosterChange::Kind;
    const auto position = static_cast<int32_t>(change.first);
    switch (change.kind) {
    case Kind::Appended: Appended(change.first); return;
    case Kind::Truncated:
        if (change.first == 0)
            break;  // Nothing is left to keep in order.
        Truncated();
        return;
    case Kind::Replaced:
    case Kind::Erased:
    case Kind::Inserted:
        if (change.count == 0)
            return;
        // One record in the middle is placed; more there are sorted again when next needed.
        if (change.count > 1)
            break;
        if (change.kind == Kind::Replaced)
            Replaced(position);
        else if (change.kind == Kind::Erased)
            Erased(position);
        else
            Inserted(position);
        return;
    case Kind::Reloaded: break;
    }
    Changed();
}

// first is the record count before the addition. Without a ranking there is nothing to adjust:
// Current will build one from the records as they are.
void RosterSort::Appended(std::size_t first)
{
    DropOthers();
    Ranking* r = Sorted() ? m_rankings[static_cast<std::size_t>(m_column)].get() : nullptr;
    if (!r)
        return;
    const std::size_t n = m_records.size();
    // Placing requires that the ranking covers exactly the records before first. If it does not,
    // or more than 20,000 were added, the ranking is dropped and the next Arrange builds it anew.
    if (first != r->rank.size() || n < first || n - first > kPlacedAtMost) {
        Changed();
        return;
    }
    r->rank.resize(n);
    std::vector<int32_t> added;
    for (std::size_t p = first; p < n; ++p)
        added.push_back(static_cast<int32_t>(p));
    Place(*r, std::move(added));
}

// Called with the new value already in the record: Unplace finds the old place by its rank, and
// Place reads the new value.
void RosterSort::Replaced(int32_t position)
{
    DropOthers();
    Ranking* r = Sorted() ? m_rankings[static_cast<std::size_t>(m_column)].get() : nullptr;
    if (!r)
        return;
    Unplace(*r, {position});
    Place(*r, {position});
}

// The position must leave order and holder while its rank entry still exists. Then the entry goes
// and higher positions move down: erasing 2 turns {0, 3, 1} into {0, 2, 1}.
void RosterSort::Erased(int32_t position)
{
    DropOthers();
    Ranking* r = Sorted() ? m_rankings[static_cast<std::size_t>(m_column)].get() : nullptr;
    if (!r)
        return;
    Unplace(*r, {position});
    r->rank.erase(r->rank.begin() + position);
    for (auto* list : {&r->order, &r->holder})
        for (int32_t& p : *list)
            p -= p > position ? 1 : 0;
}

// The reverse of Erased: positions from the new one up move by one, which keeps their order, and
// the rank entry is inserted before Place fills it in.
void RosterSort::Inserted(int32_t position)
{
    DropOthers();
    Ranking* r = Sorted() ? m_rankings[static_cast<std::size_t>(m_column)].get() : nullptr;
    if (!r)
        return;
    for (auto* list : {&r->order, &r->holder})
        for (int32_t& p : *list)
            p += p >= position ? 1 : 0;
    r->rank.insert(r->rank.begin() + position, 0);
    Place(*r, {position});
}

// For records removed from the end; how many is read from the roster's present size.
void RosterSort::Truncated()
{
    DropOthers();
    Ranking* r = Sorted() ? m_rankings[static_cast<std::size_t>(m_column)].get() : nullptr;
    if (!r)
        return;
    const std::size_t n = m_records.size();
    if (n > r->rank.size()) {
        Changed();
        return;
    }
    std::vector<int32_t> gone;
    for (std::size_t p = n; p < r->rank.size(); ++p)
        gone.push_back(static_cast<int32_t>(p));
    Unplace(*r, gone);
    // Shortened last, because Unplace still looks up the ranks of the removed positions.
    r->rank.resize(n);
}

// Drops every ranking but keeps the column and direction, so the next Arrange sorts the new
// records the same way.
void RosterSort::Changed()
{
    for (auto& ranking : m_rankings)
        ranking.reset();
}
