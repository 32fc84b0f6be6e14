// Charts are drawn with the painter: bars (one a labelled item) or a histogram (touching
// columns over a scale), each beside a table of the same numbers that screen readers read and
// the user can copy, in a window of their own beside their owner.
#pragma once

#include "platform/Wnd.h"

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QPainter;
class QRectF;
class QWidget;

namespace qm {

struct Chart {
    enum class Kind { Bars, Histogram };
    std::string title;  // The title keeps bytes, as every text here does.
    Kind kind = Kind::Bars;
    std::vector<std::string> labels;  // Each bar has one.
    std::vector<double> values;       // Each bar has one, and none is below 0.
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> table;  // The table beside the chart shows these rows.
};

// Paints one chart into a rectangle, its texts in the painter's font: the title, then bars
// across with their labels on the left and their values after them, or columns up from a
// scale with a label under every few.
class ChartPainter {
public:
    explicit ChartPainter(const Chart& chart) : m_chart(chart) {}
    void Paint(QPainter& painter, const QRectF& area) const;

private:
    void PaintBars(QPainter& painter, const QRectF& area) const;
    void PaintHistogram(QPainter& painter, const QRectF& area) const;
    const Chart& m_chart;
};

// This window shows charts, each beside its table, and saves them as a picture.
class CChartWindow {
public:
    // The callback closed is told (after the window's event is over) when the user closed the window.
    CChartWindow(CWnd* owner, const std::string& caption, std::function<void()> closed);
    ~CChartWindow();
    CChartWindow(const CChartWindow&) = delete;
    CChartWindow& operator=(const CChartWindow&) = delete;

    // Shows these charts now, under a line of words on what they count.
    void Show(const std::string& summary, std::vector<Chart> charts);
    // Shows the window and brings it to the front.
    void Raise();
    // Writes the charts as one picture: SVG for a path ending in ".svg", else PNG. It returns
    // false when it could not be written.
    bool SavePicture(const std::string& path) const;

    QWidget* Widget() const;  // Tests reach the chart's widget through this.

private:
    class Window;
    QPointer<Window> m_window;
};

}  // namespace qm
