#include "GpaText.h"

#include "StudentStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// The groups whose records may show differently from their key.
bool MixedGroup(double key)
{
    return key == 0.0 || std::isnan(key);
}

// The number a shown text stands for; every NaN counts as the same number.
bool SameNumber(const std::string& a, const std::string& b)
{
    double x = 0.0, y = 0.0;
    std::from_chars(a.data(), a.data() + a.size(), x);
    std::from_chars(b.data(), b.data() + b.size(), y);
    return x == y || (std::isnan(x) && std::isnan(y));
}

} // namespace

std::string GpaText(double gpa)
{
    char text[400]; // the longest double with two decimals fits
    const auto result = std::to_chars(text, text + sizeof text, gpa, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

// Positions past the records are skipped, here and below: the indexes may lag behind the
// records after a failed save.
void ForEachGpaText(const CStudentStore& store, const std::function<void(const std::string&)>& offer)
{
    // Texts of one number come one after another in key order, so a text already offered can
    // only be among those offered since the number last changed.
    std::vector<std::string> run;
    auto once = [&](std::string text) {
        if (!run.empty() && !SameNumber(run.front(), text))
            run.clear();
        if (std::find(run.begin(), run.end(), text) != run.end())
            return;
        offer(text);
        run.push_back(std::move(text));
    };
    const std::size_t count = store.m_records.size();
    for (const auto& entry : store.m_gpaIndex) {
        if (!MixedGroup(entry.key)) {
            once(GpaText(entry.key));
            continue;
        }
        for (int32_t position : entry.Positions())
            if (static_cast<std::size_t>(position) < count)
                once(GpaText(store.m_records[static_cast<std::size_t>(position)].dGPA));
    }
}

PositionList StudentsShownWithGpa(const CStudentStore& store, double gpa)
{
    const std::string wanted = GpaText(gpa);
    const std::size_t count = store.m_records.size();
    PositionList found = store.m_gpaIndex.LookupWhere([&](double key) { return MixedGroup(key) || GpaText(key) == wanted; });
    // a record of a mixed group shows its own value
    std::erase_if(found, [&](int32_t position) {
        const auto p = static_cast<std::size_t>(position);
        return p >= count || (MixedGroup(store.m_records[p].dGPA) && GpaText(store.m_records[p].dGPA) != wanted);
    });
    return found;
}
