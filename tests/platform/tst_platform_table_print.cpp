// A table on pages has the page turned on its side only when the columns need it, the columns
// fitted to the page's width (a text too wide cut with "…"), as many pages as the rows fill,
// and the paper the locale uses; a PDF is written whole or not at all, private when new.
#include "TestSupport.h"

#include "platform/TablePrint.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>

#include <sys/stat.h>

#include <filesystem>

namespace {

// Makes rows × 3 columns, the middle one's texts `width` letters long.
qm::PrintedTable Table(std::size_t rows, int width)
{
    qm::PrintedTable table;
    table.title = "roster.bin";
    table.filter = "All students";
    table.headings = {"No", "Name", "City"};
    table.rows = rows;
    // The width is captured by value because the table keeps this function after Table has
    // returned. Texts are made on demand, so 20,000 rows cost no memory here. Row 0 with width 8
    // gives "1", "WWWWWWWW" and "Pune".
    table.cell = [width](std::size_t row, int column, std::string& text) {
        text = column == 0 ? std::to_string(row + 1) : column == 1 ? std::string(static_cast<std::size_t>(width), 'W') : "Pune";
    };
    return table;
}

// A PDF page held in memory, for tests that only measure. The writer is built on the buffer's
// address, so the buffer must stay declared before it. It starts as upright A4, so a landscape
// page afterwards can only come from the code under test.
struct PdfPage {
    QBuffer buffer;
    QPdfWriter writer{&buffer};
    PdfPage()
    {
        buffer.open(QIODevice::WriteOnly);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
    }
};

// Returns the text of a PDF as the pdftotext program reads it; the final "-" sends it to standard
// output. If the program is absent or fails, the result is empty and the callers' contains()
// checks fail.
QString PdfText(const std::string& path)
{
    QProcess process;
    process.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
    process.waitForFinished(30'000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

class TablePrintTest : public QObject {
    Q_OBJECT

private slots:
    void thePageTurnsOnlyWhenTheColumnsNeedIt_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("narrow") << 20 << false;
        QTest::newRow("wider than upright") << 60 << true;
        // Too wide even for the turned page: it still turns, and the columns are then fitted to
        // it.
        QTest::newRow("wider than on its side") << 400 << true;
    }
    void thePageTurnsOnlyWhenTheColumnsNeedIt()
    {
        QFETCH(int, width);
        QFETCH(bool, landscape);
        const qm::PrintedTable table = Table(10, width);
        PdfPage pdf;
        // Constructing the pages is what turns the writer's page, so the orientation is read only
        // after this.
        const qm::TablePages pages(table, pdf.writer);
        QCOMPARE(pdf.writer.pageLayout().orientation() == QPageLayout::Landscape, landscape);
        QCOMPARE(pages.PageCount(), 1);
    }

    void aTextTooWideForThePageIsCutToFit()
    {
        const qm::PrintedTable table = Table(3, 400);
        const std::string path = (std::filesystem::path(qEnvironmentVariable("HOME").toStdString()) / "wide.pdf").string();
        QVERIFY(qm::WriteTablePdf(table, path).written);
        const QString text = PdfText(path);
        // The cut leaves the start of the text and puts the ellipsis after it.
        QVERIFY(text.contains(QStringLiteral("WWW…")));
        QVERIFY(text.contains(QStringLiteral("Pune")));  // The column after it is still on the page.
        std::filesystem::remove(path);
    }

    void theRowsFillAsManyPagesAsTheyNeed()
    {
        for (const std::size_t rows : {std::size_t(0), std::size_t(1), std::size_t(500), std::size_t(20'000)}) {
            const qm::PrintedTable table = Table(rows, 8);
            PdfPage pdf;
            const qm::TablePages pages(table, pdf.writer);
            QVERIFY(pages.RowsPerPage() > 30);
            // Division rounded up, with at least one page. With 40 rows a page, 500 rows give 539
            // / 40 = 13 pages, and 0 rows give 39 / 40 = 0, raised to 1, so an empty table still
            // has a page.
            const std::size_t expected = std::max<std::size_t>(1, (rows + pages.RowsPerPage() - 1) / pages.RowsPerPage());
            QCOMPARE(static_cast<std::size_t>(pages.PageCount()), expected);
        }
    }

    void thePaperIsTheLocales_data()
    {
        QTest::addColumn<QByteArray>("paper");
        QTest::addColumn<int>("size");
        QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << int(QPageSize::Letter);
        QTest::newRow("en_CA") << QByteArray("en_CA.UTF-8") << int(QPageSize::Letter);
        QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << int(QPageSize::A4);
        QTest::newRow("en_GB") << QByteArray("en_GB.UTF-8") << int(QPageSize::A4);
        QTest::newRow("C") << QByteArray("C") << int(QPageSize::A4);
    }
    void thePaperIsTheLocales()
    {
        QFETCH(QByteArray, paper);
        QFETCH(int, size);
        // LC_ALL overrides LC_PAPER, so it is set aside while the paper is tested and put back at
        // the end.
        const QByteArray all = qgetenv("LC_ALL");
        qunsetenv("LC_ALL");
        qputenv("LC_PAPER", paper);
        QCOMPARE(int(qm::LocalePageSize().id()), size);
        qunsetenv("LC_PAPER");
        if (!all.isEmpty())
            qputenv("LC_ALL", all);
    }

    void aStoppedPdfLeavesNoFileAndAWholeOneReplacesTheOld()
    {
        QTemporaryDir dir(qEnvironmentVariable("HOME") + "/pdf-XXXXXX");
        const std::string path = dir.filePath("list.pdf").toStdString();
        const qm::PrintedTable table = Table(2000, 8);
        int told = 0;
        // Answers true to the first call and false to the second, which stops the writing. The
        // count lives outside the lambda, so it must be zeroed before each use.
        const auto stopAtSecondPage = [&told](double) { return ++told < 2; };

        qm::PdfOutcome outcome = qm::WriteTablePdf(table, path, stopAtSecondPage);
        QVERIFY(outcome.cancelled && !outcome.written);
        // After the refusal there is no further call.
        QCOMPARE(told, 2);
        // Hidden entries are listed too, so a temporary file with a dot name would also be found.
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

        outcome = qm::WriteTablePdf(table, path);
        QVERIFY(outcome.written);
        struct stat st;
        QCOMPARE(::stat(path.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);

        // A file that is there keeps its mode, and stays as it was when the new one is stopped.
        QCOMPARE(::chmod(path.c_str(), 0644), 0);
        const std::filesystem::file_time_type written = std::filesystem::last_write_time(path);
        // Left at 2, the count would stop the next run at its first call, not its second.
        told = 0;
        QVERIFY(qm::WriteTablePdf(table, path, stopAtSecondPage).cancelled);
        QCOMPARE(std::filesystem::last_write_time(path), written);
        QVERIFY(qm::WriteTablePdf(Table(3, 8), path).written);
        QCOMPARE(::stat(path.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0644u);
        // Three rows fit one page, so this text shows that the 2000-row list was replaced.
        QVERIFY(PdfText(path).contains(QStringLiteral("Page 1 of 1")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"list.pdf"});
    }

    void aPathThatIsNotAPlainFileIsLeftAlone()
    {
        QTemporaryDir dir(qEnvironmentVariable("HOME") + "/pdf-XXXXXX");
        // The path is the directory itself, which must be reported as an error and not as a
        // cancel.
        const qm::PdfOutcome outcome = qm::WriteTablePdf(Table(3, 8), dir.path().toStdString());
        QVERIFY(!outcome.written && !outcome.cancelled);
        QVERIFY(outcome.error.find("is not a plain file") != std::string::npos);
    }
};

QTEST_MAIN(TablePrintTest)
#include "tst_platform_table_print.moc"
