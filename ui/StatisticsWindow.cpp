/*
 * Draws the counts of RosterStatistics as three charts with tables. ShowStudents sets the filter
 * and makes the first count; from then on each change of the store goes through the listener to
 * Follow and Redraw. Redraw builds all the charts anew from the current rows, so nothing drawn is
 * kept here.
 */
#include "StatisticsWindow.h"

#include "GpaText.h"
#include "StudentStore.h"

#include <cmath>

namespace {

// A share of 0.1234 gives 123 tenths and so "12.3%". Each row is rounded by itself, so a column
// need not add up to 100.0%.
std::string Share(double share)
{
    const long long tenths = std::llround(share * 1000);  // The share counts in tenths of a per cent here.
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

// Only the first drawn rows become bars, while the table takes them all.
qm::Chart ChartOf(const char* title, qm::Chart::Kind kind, const char* key, const std::vector<StatisticsRow>& rows,
                  std::size_t drawn)
{
    qm::Chart chart;
    chart.title = title;
    chart.kind = kind;
    chart.headings = {key, "Students", "Share", "Mean GPA"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const StatisticsRow& row = rows[i];
        const std::string label = row.label.empty() ? "(blank)" : row.label;
        if (i < drawn) {
            chart.labels.push_back(label);
            chart.values.push_back(static_cast<double>(row.count));
        }
        chart.table.push_back({label, qm::FormatInt(static_cast<int>(row.count)), Share(row.share),
                               std::isnan(row.meanGpa) ? "–" : GpaText(row.meanGpa)});
    }
    return chart;
}

}  // namespace

CStatisticsWindow::CStatisticsWindow(CWnd* owner, std::function<void()> closed)
    : m_statistics(g_store.m_records), m_window(owner, "Quillmere - Statistics", std::move(closed))
{
    m_ticket = g_store.Changes().Listen([this](const RosterChange& change) {
        // Before the first ShowStudents there is no filter to follow, and its Recount will read
        // the records as they are then.
        if (!m_counted)
            return;
        m_statistics.Follow(change);
        Redraw();
    });
}

CStatisticsWindow::~CStatisticsWindow()
{
    // The listener holds this, so it must be gone before the members it uses are destroyed.
    g_store.Changes().Forget(m_ticket);
}

void CStatisticsWindow::ShowStudents(const std::string& filter, RosterStatistics::Shown shown, const PositionList* positions,
                                     const std::string& words)
{
    // The same filter came again (the list rebuilt after a change), and the counts followed the change.
    if (m_counted && filter == m_filter && words == m_words)
        return;
    m_words = words;
    // New words alone change only the title, so the counts stay and the filter function already
    // held is kept.
    if (!m_counted || filter != m_filter) {
        m_filter = filter;
        m_statistics.Recount(std::move(shown), positions);
        m_counted = true;
    }
    Redraw();
}

void CStatisticsWindow::Redraw()
{
    const std::vector<StatisticsRow> gpas = m_statistics.Gpas();
    std::vector<qm::Chart> charts;
    charts.push_back(ChartOf("Students per country", qm::Chart::Kind::Bars, "Country", m_statistics.Countries(),
                             RosterStatistics::kMostCountries + 1));
    // The row for GPAs outside the steps, when there is one, comes after kGpaSteps rows and so
    // shows in the table only.
    charts.push_back(ChartOf("GPA", qm::Chart::Kind::Histogram, "GPA", gpas, RosterStatistics::kGpaSteps));
    const std::vector<StatisticsRow> ages = m_statistics.Ages();
    charts.push_back(ChartOf("Age", qm::Chart::Kind::Histogram, "Age", ages, ages.size()));
    const std::size_t total = m_statistics.Total();
    m_window.Show(m_words + ": " + qm::FormatInt(static_cast<int>(total)) + (total == 1 ? " student" : " students"),
                  std::move(charts));
}
