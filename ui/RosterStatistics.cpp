/*
 * Keeps running counts and GPA sums of the shown students by country, GPA step and age, and turns
 * them into rows on request. Recount empties the groups and fills them through Count; Follow sends
 * Count only the changed students, with sign 1 or -1, and falls back to Recount when a change does
 * not hold all its old records. The records must already show the change when Follow runs, as it
 * reads the new values from them.
 */
#include "RosterStatistics.h"

#include "GpaText.h"
#include "StudentRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kFixedScale = 1099511627776.0;  // 2^40 keeps a GPA's sum exact to about 1e-12.
// A GPA of 1e6 times 2^40 is about 1.1e18, which still fits a 64-bit result of std::llround (up to
// about 9.2e18).
constexpr double kMostGpaInMean = 1e6;           // Beyond it (no form admits one) a GPA counts, but not in a mean.
constexpr int32_t kYoungAges = 128;

std::string AgeLabel(int64_t low, int64_t high)
{
    return low == high ? std::to_string(low) : std::to_string(low) + "–" + std::to_string(high);
}

}  // namespace

// A sign of -1 cast to std::size_t wraps around, so adding it takes one away. Taking away must
// pass the GPA that was added, or the sum keeps the difference.
void RosterStatistics::Group::Add(double gpa, int sign)
{
    count += static_cast<std::size_t>(sign);
    if (std::isfinite(gpa) && std::fabs(gpa) <= kMostGpaInMean) {
        gpaCount += static_cast<std::size_t>(sign);
        gpaSum += static_cast<__int128>(sign) * std::llround(gpa * kFixedScale);
    }
}

// The sum is divided by gpaCount, not count, so students whose GPA Add left out of the sum do not
// pull the mean down.
StatisticsRow RosterStatistics::Group::Row(std::string label, std::size_t total) const
{
    StatisticsRow row;
    row.label = std::move(label);
    row.count = count;
    row.share = total ? static_cast<double>(count) / static_cast<double>(total) : 0.0;
    row.meanGpa = gpaCount ? static_cast<double>(gpaSum) / kFixedScale / static_cast<double>(gpaCount)
                           : std::numeric_limits<double>::quiet_NaN();
    return row;
}

// The map's keys only view their text, so a new country is first copied into m_countryNames and
// the key views that copy, not the record's field. A group stays, at count 0, after its last
// student goes.
RosterStatistics::Group& RosterStatistics::CountryGroup(std::string_view country)
{
    if (const auto found = m_countries.find(country); found != m_countries.end())
        return found->second;
    return m_countries[m_countryNames.emplace_back(country)];
}

void RosterStatistics::Count(const StudentRecord& record, int sign)
{
    const double gpa = record.dGPA;
    m_total += static_cast<std::size_t>(sign);
    m_all.Add(gpa, sign);
    CountryGroup(FieldText(record.szCountry)).Add(gpa, sign);
    // NaN fails both comparisons and lands in m_gpasOutside. A GPA of 3.6 gives 14.4 and so step
    // 14; 5.0 gives 20, which std::min brings back to the last step, 19.
    if (gpa >= 0 && gpa <= kGpaStep * kGpaSteps)
        m_gpas[std::min(kGpaSteps - 1, static_cast<int>(gpa / kGpaStep))].Add(gpa, sign);
    else
        m_gpasOutside.Add(gpa, sign);
    if (record.nAge >= 0 && record.nAge < kYoungAges) {
        m_youngAges[record.nAge].Add(gpa, sign);
    } else {
        Group& group = m_otherAges[record.nAge];
        group.Add(gpa, sign);
        // Ages reads the youngest and oldest from the map's two ends, so a group left at 0 would
        // stretch its range.
        if (group.count == 0)
            m_otherAges.erase(record.nAge);
    }
}

void RosterStatistics::Recount(Shown shown, const PositionList* positions)
{
    m_shown = std::move(shown);
    m_total = 0;
    m_all = {};
    m_countries.clear();
    m_countryNames.clear();
    std::fill(std::begin(m_gpas), std::end(m_gpas), Group{});
    m_gpasOutside = {};
    std::fill(std::begin(m_youngAges), std::end(m_youngAges), Group{});
    m_otherAges.clear();
    // Positions are counted without asking the filter, which is still kept for Follow.
    if (positions) {
        for (const int32_t p : *positions)
            Count(m_records[static_cast<std::size_t>(p)], 1);
        return;
    }
    for (const StudentRecord& record : m_records)
        if (!m_shown || m_shown(record))
            Count(record, 1);
}

void RosterStatistics::Follow(const RosterChange& change)
{
    // The filter is asked about the old and the new record separately, so an edit that moves a
    // student into or out of it counts on one side only.
    const auto count = [this](const StudentRecord& record, int sign) {
        if (!m_shown || m_shown(record))
            Count(record, sign);
    };
    switch (change.kind) {
    case RosterChange::Kind::Appended:
    case RosterChange::Kind::Inserted:
        for (std::size_t i = change.first; i < change.first + change.count; ++i)
            count(m_records[i], 1);
        return;
    case RosterChange::Kind::Replaced:
        for (std::size_t i = 0; i < change.count; ++i) {
            count(change.old[i], -1);
            count(m_records[change.first + i], 1);
        }
        return;
    case RosterChange::Kind::Erased:
    case RosterChange::Kind::Truncated:
        if (change.old.size() == change.count) {
            for (const StudentRecord& record : change.old)
                count(record, -1);
            return;
        }
        break;  // Which went is not known, so they are counted afresh.
    case RosterChange::Kind::Reloaded: break;
    }
    Recount(std::move(m_shown));
}

std::vector<StatisticsRow> RosterStatistics::Countries() const
{
    std::vector<std::pair<std::string_view, const Group*>> groups;
    for (const auto& [name, group] : m_countries)
        if (group.count > 0)
            groups.emplace_back(name, &group);
    // Equal counts go by name, so the order does not depend on the hash map's.
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.second->count != b.second->count ? a.second->count > b.second->count : a.first < b.first;
    });
    std::vector<StatisticsRow> rows;
    Group other;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i < kMostCountries) {
            rows.push_back(groups[i].second->Row(std::string(groups[i].first), m_total));
        } else {
            other.count += groups[i].second->count;
            other.gpaCount += groups[i].second->gpaCount;
            other.gpaSum += groups[i].second->gpaSum;
        }
    }
    if (other.count > 0)
        rows.push_back(other.Row("Other", m_total));
    return rows;
}

std::vector<StatisticsRow> RosterStatistics::Gpas() const
{
    std::vector<StatisticsRow> rows;
    for (int i = 0; i < kGpaSteps; ++i)
        rows.push_back(m_gpas[i].Row(GpaText(i * kGpaStep) + "–" + GpaText((i + 1) * kGpaStep), m_total));
    if (m_gpasOutside.count > 0)
        rows.push_back(m_gpasOutside.Row("outside 0–5", m_total));
    return rows;
}

std::vector<StatisticsRow> RosterStatistics::Ages() const
{
    int64_t youngest = std::numeric_limits<int64_t>::max(), oldest = std::numeric_limits<int64_t>::min();
    for (int32_t age = 0; age < kYoungAges; ++age)
        if (m_youngAges[age].count > 0) {
            youngest = std::min<int64_t>(youngest, age);
            oldest = std::max<int64_t>(oldest, age);
        }
    if (!m_otherAges.empty()) {
        youngest = std::min<int64_t>(youngest, m_otherAges.begin()->first);
        oldest = std::max<int64_t>(oldest, m_otherAges.rbegin()->first);
    }
    std::vector<StatisticsRow> rows;
    if (youngest > oldest)
        return rows;
    const int64_t span = oldest - youngest + 1;
    // Ages 0 to 250 span 251, so step is (251 + 99) / 100 = 3 and the bins run 0–2, 3–5 and on to
    // 249–251.
    const int64_t step = span <= 101 ? 1 : (span + 99) / 100;    // There are at most about a hundred rows.
    // The remainder of a negative age is zero or negative in C++, hence the added step: -4 with
    // step 3 gives -1, then 2, so low is -6.
    int64_t low = youngest - ((youngest % step) + step) % step;  // The first bin starts at a multiple of step.
    for (; low <= oldest; low += step) {
        const int64_t high = low + step - 1;
        Group bin;
        const auto add = [&bin](const Group& g) {
            bin.count += g.count;
            bin.gpaCount += g.gpaCount;
            bin.gpaSum += g.gpaSum;
        };
        for (int64_t age = std::max<int64_t>(low, 0); age <= std::min<int64_t>(high, kYoungAges - 1); ++age)
            add(m_youngAges[age]);
        // Rounding down can take low below INT32_MIN, so it is clamped before the cast.
        for (auto at = m_otherAges.lower_bound(static_cast<int32_t>(std::max<int64_t>(low, INT32_MIN)));
             at != m_otherAges.end() && at->first <= high; ++at)
            add(at->second);
        // A bin without students gets its row too, so the rows stay evenly spaced.
        rows.push_back(bin.Row(AgeLabel(low, high), m_total));
    }
    return rows;
}
