// This shows the roster at a glance: how the students shown spread over countries, GPAs and
// ages, each group with its count, share and mean GPA. It is counted once, then kept up to date
// from each change to the records (a change of one student costs a few steps, whatever the
// roster's size).
#pragma once

#include "PositionList.h"
#include "RecordArray.h"
#include "RosterChange.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct StatisticsRow {
    std::string label;  // The label keeps bytes, as the list shows them.
    std::size_t count = 0;
    double share = 0;    // The row's share of the students counted runs from 0 to 1.
    double meanGpa = 0;  // The mean stays NaN when none of them has a GPA to take the mean of.
};

class RosterStatistics {
public:
    // The students that count are those for which it holds (every one, or those a filter shows).
    using Shown = std::function<bool(const StudentRecord&)>;

    static constexpr std::size_t kMostCountries = 12;
    static constexpr double kGpaStep = 0.25;
    static constexpr int kGpaSteps = 20;  // The steps run from 0 to 5.

    explicit RosterStatistics(const RecordArray& records) : m_records(records) {}

    // Counts afresh the students that shown keeps; positions, when given, are exactly those.
    void Recount(Shown shown, const PositionList* positions = nullptr);
    // Follows a change the records now show.
    void Follow(const RosterChange& change);

    std::size_t Total() const { return m_total; }
    // Returns the 12 countries with most students (the empty text as it stands), then "Other".
    std::vector<StatisticsRow> Countries() const;
    // Returns 0 to 5 in steps of 0.25 (5 in the last), then the GPAs outside, when any are.
    std::vector<StatisticsRow> Gpas() const;
    // Returns one age a row from the youngest to the oldest (0 to 100 and more), or a few years
    // a row for the wider span of a roster from elsewhere.
    std::vector<StatisticsRow> Ages() const;

private:
    // A group holds a count and the sum of its GPAs, fixed-point, so that adding and taking
    // away give back exactly what a fresh count gives.
    struct Group {
        std::size_t count = 0;
        std::size_t gpaCount = 0;
        __int128 gpaSum = 0;
        void Add(double gpa, int sign);
        StatisticsRow Row(std::string label, std::size_t total) const;
    };
    void Count(const StudentRecord& record, int sign);
    Group& CountryGroup(std::string_view country);

    const RecordArray& m_records;
    Shown m_shown;
    std::size_t m_total = 0;
    Group m_all;
    std::deque<std::string> m_countryNames;  // The keys' bytes live here and never move.
    std::unordered_map<std::string_view, Group> m_countries;
    Group m_gpas[kGpaSteps];
    Group m_gpasOutside;
    Group m_youngAges[128];  // Ages 0 to 127, the usual ones, are found without a search.
    std::map<int32_t, Group> m_otherAges;
};
