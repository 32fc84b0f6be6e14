// Charts are drawn with the painter: bars as long as their values (a zero draws none), histogram
// columns as high as theirs, both inside the rectangle given; a chart of nothing draws its title
// alone. They are measured on the pixels of a picture in the highlight colour the bars are
// filled with.
#include "TestSupport.h"

#include "platform/ChartWindow.h"

#include <QImage>
#include <QPainter>

namespace {

qm::Chart ChartOf(qm::Chart::Kind kind, std::vector<std::string> labels, std::vector<double> values)
{
    qm::Chart chart;
    chart.title = "Students";
    chart.kind = kind;
    chart.labels = std::move(labels);
    chart.values = std::move(values);
    return chart;
}

QImage Painted(const qm::Chart& chart, QSize size = {600, 400})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    qm::ChartPainter(chart).Paint(painter, QRectF(20, 20, size.width() - 40, size.height() - 40));
    return image;
}

bool IsBar(const QImage& image, int x, int y)
{
    return image.pixel(x, y) == QApplication::palette().color(QPalette::Highlight).rgb();
}

// Returns the longest run of bar pixels along each row (bars) or each column (a histogram's
// columns), one a bar, in order.
std::vector<int> Lengths(const QImage& image, bool alongRows)
{
    std::vector<int> lengths;
    const int lines = alongRows ? image.height() : image.width();
    const int span = alongRows ? image.width() : image.height();
    int previous = 0;
    for (int line = 0; line < lines; ++line) {
        int run = 0;
        for (int i = 0; i < span; ++i)
            run += alongRows ? IsBar(image, i, line) : IsBar(image, line, i);
        if (run > 0 && previous == 0)
            lengths.push_back(run);
        else if (run > 0)
            lengths.back() = std::max(lengths.back(), run);
        previous = run;
    }
    return lengths;
}

// Returns the heights of a histogram's columns, which touch: the runs of equal height across,
// left to right, leaving out the pixel or two where two columns meet.
std::vector<int> Plateaus(const QImage& image)
{
    std::vector<int> heights;
    int height = -1, width = 0;
    const auto close = [&] {
        if (height > 0 && width >= 3)
            heights.push_back(height);
    };
    for (int x = 0; x < image.width(); ++x) {
        int run = 0;
        for (int y = 0; y < image.height(); ++y)
            run += IsBar(image, x, y);
        if (std::abs(run - height) <= 1) {
            ++width;
            continue;
        }
        close();
        height = run;
        width = 1;
    }
    close();
    return heights;
}

// Tells whether any bar pixel lies outside the rectangle the chart was given.
bool Outside(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((x < 20 || y < 20 || x >= image.width() - 20 || y >= image.height() - 20) && IsBar(image, x, y))
                return true;
    return false;
}

}  // namespace

class ChartsTest : public QObject {
    Q_OBJECT

private slots:
    void barsAreAsLongAsTheirValues()
    {
        const qm::Chart chart = ChartOf(qm::Chart::Kind::Bars, {"India", "Norway", "Chad", "Peru"}, {40, 20, 0, 10});
        const QImage image = Painted(chart);
        const std::vector<int> lengths = Lengths(image, true);
        QCOMPARE(lengths.size(), std::size_t(3));  // The zero draws no bar.
        QVERIFY(std::abs(lengths[0] - 2 * lengths[1]) <= 2);
        QVERIFY(std::abs(lengths[1] - 2 * lengths[2]) <= 2);
        QVERIFY(lengths[0] > 200);
        QVERIFY(!Outside(image));
    }

    void columnsAreAsHighAsTheirValues()
    {
        const qm::Chart chart = ChartOf(qm::Chart::Kind::Histogram, {"0.00–0.25", "0.25–0.50", "0.50–0.75"}, {30, 15, 60});
        const QImage image = Painted(chart);
        const std::vector<int> heights = Plateaus(image);
        QCOMPARE(heights.size(), std::size_t(3));
        QVERIFY(std::abs(heights[0] - 2 * heights[1]) <= 2);
        QVERIFY(std::abs(heights[2] - 2 * heights[0]) <= 2);
        QVERIFY(!Outside(image));
    }

    void aChartOfNothingDrawsNoBars()
    {
        for (const auto kind : {qm::Chart::Kind::Bars, qm::Chart::Kind::Histogram}) {
            QVERIFY(Lengths(Painted(ChartOf(kind, {}, {})), true).empty());
            QVERIFY(Lengths(Painted(ChartOf(kind, {"15", "16"}, {0, 0})), true).empty());
            // The rectangle is too small to draw in.
            QVERIFY(Lengths(Painted(ChartOf(kind, {"15"}, {3}), {44, 44}), true).size() <= 1);
        }
    }
};

QTEST_MAIN(ChartsTest)
#include "tst_platform_charts.moc"
