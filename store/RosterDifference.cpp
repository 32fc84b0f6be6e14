#include "RosterDifference.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Records = std::span<const StudentRecord>;

bool SameRecord(const StudentRecord& a, const StudentRecord& b)
{
    return std::memcmp(&a, &b, sizeof(StudentRecord)) == 0;
}

std::size_t HashOf(const StudentRecord& r)
{
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(&r), sizeof r));
}

// Returns pairs of positions (in a, in b) of the records that each side holds exactly once,
// ordered by their position in a.
std::vector<std::pair<std::size_t, std::size_t>> UniqueMatches(Records a, Records b)
{
    struct Seen {
        std::size_t inA = 0, inB = 0;
        std::size_t positionA = 0, positionB = 0;
    };
    std::unordered_map<std::size_t, Seen> seen;
    seen.reserve(a.size() + b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        Seen& s = seen[HashOf(a[i])];
        ++s.inA;
        s.positionA = i;
    }
    for (std::size_t j = 0; j < b.size(); ++j) {
        auto found = seen.find(HashOf(b[j]));
        if (found == seen.end())
            continue;
        ++found->second.inB;
        found->second.positionB = j;
    }
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    for (const auto& [hash, s] : seen) {
        if (s.inA == 1 && s.inB == 1 && SameRecord(a[s.positionA], b[s.positionB]))
            matches.emplace_back(s.positionA, s.positionB);
    }
    std::sort(matches.begin(), matches.end());
    return matches;
}

// Returns the longest run of matches that is ascending in b too: the students both sides share
// in the same order.
std::vector<std::pair<std::size_t, std::size_t>> InOrder(const std::vector<std::pair<std::size_t, std::size_t>>& matches)
{
    std::vector<std::size_t> tails;  // For each length, the best run's last match keeps its index into matches here.
    std::vector<std::size_t> previous(matches.size());
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), matches[i].second,
                                         [&](std::size_t t, std::size_t b) { return matches[t].second < b; });
        previous[i] = at == tails.begin() ? SIZE_MAX : *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<std::pair<std::size_t, std::size_t>> run;
    for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i])
        run.push_back(matches[i]);
    std::reverse(run.begin(), run.end());
    return run;
}

}  // namespace

std::size_t StudentsDiffering(Records a, Records b)
{
    std::size_t differing = 0;
    std::vector<std::pair<Records, Records>> stretches{{a, b}};
    while (!stretches.empty()) {
        auto [x, y] = stretches.back();
        stretches.pop_back();
        // Most changes touch a few students: what both share at the ends needs no hashing.
        std::size_t front = 0;
        while (front < x.size() && front < y.size() && SameRecord(x[front], y[front]))
            ++front;
        std::size_t back = 0;
        while (back < x.size() - front && back < y.size() - front && SameRecord(x[x.size() - 1 - back], y[y.size() - 1 - back]))
            ++back;
        x = x.subspan(front, x.size() - front - back);
        y = y.subspan(front, y.size() - front - back);
        if (x.empty() || y.empty()) {
            differing += x.size() + y.size();
            continue;
        }
        const auto anchors = InOrder(UniqueMatches(x, y));
        if (anchors.empty()) {  // Nothing is shared, so each student of the shorter side was edited.
            differing += std::max(x.size(), y.size());
            continue;
        }
        std::size_t fromX = 0, fromY = 0;
        for (const auto& [i, j] : anchors) {
            stretches.emplace_back(x.subspan(fromX, i - fromX), y.subspan(fromY, j - fromY));
            fromX = i + 1;
            fromY = j + 1;
        }
        stretches.emplace_back(x.subspan(fromX), y.subspan(fromY));
    }
    return differing;
}
