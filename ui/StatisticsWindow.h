// This shows the roster at a glance: a window of its own beside the roster window with three
// charts of the students the list shows (per country, their GPAs, their ages), each beside its
// numbers. While it is open it follows every change to the records; closed, it costs nothing.
#pragma once

#include "RosterStatistics.h"

#include "platform/Platform.h"

#include "PositionList.h"
#include "RosterChange.h"

#include <functional>
#include <string>

class CStatisticsWindow {
public:
    // The callback closed is told once the user closed the window, which may then be destroyed.
    CStatisticsWindow(CWnd* owner, std::function<void()> closed);
    ~CStatisticsWindow();
    CStatisticsWindow(const CStatisticsWindow&) = delete;
    CStatisticsWindow& operator=(const CStatisticsWindow&) = delete;

    // Shows the students the list shows: filter names the filter (counted afresh only when it
    // is another than before), shown keeps its students, positions are exactly those (null:
    // walk the records), and words tell the filter.
    void ShowStudents(const std::string& filter, RosterStatistics::Shown shown, const PositionList* positions,
                      const std::string& words);
    void Raise() { m_window.Raise(); }

    const RosterStatistics& Statistics() const { return m_statistics; }
    qm::CChartWindow& Window() { return m_window; }  // Tests reach the chart's window through this.

private:
    void Redraw();

    RosterStatistics m_statistics;
    qm::CChartWindow m_window;
    RosterChanges::Ticket m_ticket;
    std::string m_filter;
    bool m_counted = false;
    std::string m_words;
};
