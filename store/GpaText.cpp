#include "GpaText.h"

#include "StudentStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// Tells whether the key's group holds records that may show differently from their key.
bool MixedGroup(double key)
{
    return key == 0.0 || std::isnan(key);
}

// Tells whether two shown texts stand for the same number; every NaN counts as the same number.
bool SameNumber(const std::string& a, const std::string& b)
{
    double x = 0.0, y = 0.0;
    std::from_chars(a.data(), a.data() + a.size(), x);
    std::from_chars(b.data(), b.data() + b.size(), y);
    return x == y || (std::isnan(x) && std::isnan(y));
}

}  // namespace

std::string GpaText(double gpa)
{
    char text[400];  // The longest double with two decimals fits.
    const auto result = std::to_chars(text, text + sizeof text, gpa, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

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
    for (const auto& entry : store.Gpas()) {
        if (!MixedGroup(entry.key)) {
            once(GpaText(entry.key));
            continue;
        }
        for (int32_t position : entry.Positions())
            once(GpaText(store.m_records[static_cast<std::size_t>(position)].dGPA));
    }
}

PositionList StudentsShownWithGpa(const CStudentStore& store, double gpa)
{
    const std::string wanted = GpaText(gpa);
    PositionList found = store.Gpas().LookupWhere([&](double key) { return MixedGroup(key) || GpaText(key) == wanted; });
    // A record of a mixed group shows its own value.
    std::erase_if(found, [&](int32_t position) {
        const double shown = store.m_records[static_cast<std::size_t>(position)].dGPA;
        return MixedGroup(shown) && GpaText(shown) != wanted;
    });
    return found;
}
