// These test the list on paper: a PDF holds the rows as the list shows them under its filter
// and sort, with the headings, the filter and "Page N of M" on every page, its texts as the
// list shows them and its fonts embedded; a cancelled PDF leaves no file; Print shows a preview
// of the pages, and a list too long for one goes to the print dialog after saying why. The PDFs
// are read back with poppler's pdftotext and pdffonts, as a reader would read them.
// QUILLMERE_PREVIEW_SHOT=FILE.png saves the preview as the test sees it, to look at.
#include "FileDialogAnswer.h"
#include "MessageBoxRecorder.h"
#include "PostgresServer.h"
#include "RosterProfiles.h"
#include "RosterWindowDriver.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>

namespace {

// Returns the program's standard output, or an empty string when it can't start, runs for more
// than a minute or exits with a code other than 0. Callers see a failure as a PDF without pages,
// so it shows up in their page counts.
QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Returns the PDF's text page by page, each row of the table on a line of its own.
QStringList PdfPages(const std::string& path)
{
    // With -layout the cells of a table row stay side by side on one line, and "-" sends the text
    // to standard output. Pdftotext ends each page with a form feed, so two pages split into three
    // pieces, the last one empty.
    QStringList pages = Run("pdftotext", {"-layout", QString::fromStdString(path), "-"}).split(QLatin1Char('\f'));
    // This drops the empty last piece. It also turns the empty text of a failed run into an empty
    // list, not one blank page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Returns the "No" of each row on a page: the lines that start with a number.
Texts RowNumbers(const QString& page)
{
    // The number must be followed by blanks and more text: "  12   Ann  20" gives "12", while
    // "Page 1 of 3" and the headings start with a letter and are passed over.
    static const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s+\\S"));
    Texts numbers;
    for (const QString& line : page.split(QLatin1Char('\n')))
        if (const auto match = row.match(line); match.hasMatch())
            numbers.push_back(match.captured(1).toStdString());
    return numbers;
}

// Directory iteration has no fixed order, so the names are sorted to let two listings of a folder
// be compared. Hidden files are in it too, so a leftover temporary file would show.
std::vector<std::string> FolderEntries(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the export through the window's menu command. The prepared answer has to live until
// SendMessage returns, as the file dialog is asked for its path during that call.
void ExportPdf(RosterDlg& dlg, const std::string& path)
{
    FileDialogAnswer answer(path);
    dlg.SendMessage(WM_SYSCOMMAND, IDM_EXPORT_PDF, 0);
}

}  // namespace

// Qt Test runs the slots in the order they are declared. A test added after the last one would
// find g_store on the server.
class PrintTest : public QObject {
    Q_OBJECT

private slots:
    void aPdfHoldsTheRowsInTheListsOrderWithHeadingsFilterAndPageNumbersOnEveryPage()
    {
        const RecordArray students = ProfileStudents(RosterProfile::School, 2000, 7);
        const GlobalRoster roster(std::vector<StudentRecord>(students.begin(), students.end()));
        // This finds the country most students are from.
        std::map<std::string, int> countries;
        for (const StudentRecord& s : students)
            ++countries[std::string(FieldText(s.szCountry))];
        // On a tie max_element keeps the first one, which in a map is the alphabetically first
        // country. The largest group is used because the filtered list has to fill several pages.
        const QString country = QString::fromStdString(
            std::max_element(countries.begin(), countries.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), "Country"));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), country));
        // Sort commands lie 0x10 apart, because Windows keeps the low four bits of a WM_SYSCOMMAND
        // id for itself. Column 0 is "No", so one step further is Name.
        dlg.SendMessage(WM_SYSCOMMAND, IDM_SORT_FIRST + 0x10 * 1, 0);  // It sorts by Name.
        // The numbers are read after the filter and the sort are set, as this is the order the
        // paper has to repeat.
        const Texts shown = dlg.Numbers();
        QVERIFY(shown.size() > 100);

        const std::string pdf = (roster.Dir() / "country.pdf").string();
        MessageBoxRecorder boxes;
        ExportPdf(dlg, pdf);
        QCOMPARE(boxes.boxes.size(), std::size_t(0));
        struct stat st;
        QCOMPARE(::stat(pdf.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);  // A roster's students are personal data.

        const QStringList pages = PdfPages(pdf);
        // Three pages give a first, a middle and a last one, so the checks below cover page breaks
        // on both sides of a page.
        QVERIFY(pages.size() >= 3);
        static const QRegularExpression headings(QStringLiteral("No\\s+Name\\s+Age\\s+City\\s+Country\\s+GPA"));
        Texts printed;
        for (int i = 0; i < pages.size(); ++i) {
            const QString& page = pages[i];
            QVERIFY2(page.contains(headings), qPrintable(QString("page %1").arg(i + 1)));
            QVERIFY(page.contains(QStringLiteral("students.bin")));
            // The count is that of the whole filtered list, repeated on every page, not the number
            // of rows on that page.
            QVERIFY(page.contains(QString("Country = %1, sorted by Name, %2 students").arg(country).arg(shown.size())));
            QVERIFY(page.contains(QString("Page %1 of %2").arg(i + 1).arg(pages.size())));
            const Texts rows = RowNumbers(page);
            // A page with headings but no rows, such as a surplus one at the end, fails here.
            QVERIFY(!rows.empty());
            printed.insert(printed.end(), rows.begin(), rows.end());
        }
        // Comparing the joined pages with the list in order catches a row that is lost, doubled or
        // moved at a page break.
        QCOMPARE(printed, shown);
        // The rows' texts are as the list shows them.
        QVERIFY(pages[0].contains(QString::fromStdString(dlg.Row(0)[3])));
        dlg.EndDialog(IDCANCEL);
    }

    void textsShowAsTheListShowsThemInFontsThePdfCarries()
    {
        // The first record's bytes are not valid UTF-8 and the second's are, so one page has to
        // show both kinds. The hex escapes end in time because "t" and "r" are not hex digits.
        const GlobalRoster roster({Student("\xE9t\xE9", 19, "Z\xFCrich", "Schweiz", 2.0),  // The texts are Windows-1252 bytes.
                                   Student("Zoë", 21, "Kraków", "Polska", 4.5)});
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        const std::string pdf = (roster.Dir() / "out.pdf").string();
        ExportPdf(dlg, pdf);
        const QStringList pages = PdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains(QString::fromUtf8("été")));
        QVERIFY(pages[0].contains(QString::fromUtf8("Zürich")));
        QVERIFY(pages[0].contains(QString::fromUtf8("Kraków")));
        QVERIFY(pages[0].contains(QStringLiteral("All students, 2 students")));
        QVERIFY(pages[0].contains(QStringLiteral("Page 1 of 1")));

        // Pdffonts prints a line per font after two of headings, with "emb" in the third column from the right.
        const QStringList fonts = Run("pdffonts", {QString::fromStdString(pdf)}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Without at least one font line the loop below would check nothing and still pass.
        QVERIFY(fonts.size() > 2);
        for (int i = 2; i < fonts.size(); ++i) {
            const QStringList columns = fonts[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Font types such as "CID TrueType" contain a blank, so columns are counted from the
            // right. The object ID is two numbers, which makes the last five pieces emb, sub, uni
            // and those two: size() - 5 is emb.
            QVERIFY2(columns.size() >= 5 && columns[columns.size() - 5] == "yes", qPrintable(fonts[i]));
        }
        dlg.EndDialog(IDCANCEL);
    }

    void aCancelledPdfLeavesNoFileAndAnOldOneAsItWas()
    {
        const RecordArray students = GeneratedStudents(60'000, 3);
        const GlobalRoster roster(std::vector<StudentRecord>(students.begin(), students.end()));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        // Taken before any PDF exists, so both rounds are compared with the same listing.
        const std::vector<std::string> before = FolderEntries(roster.Dir());
        const std::string pdf = (roster.Dir() / "all.pdf").string();
        for (const bool there : {false, true}) {
            if (there)
                QVERIFY(RosterFolder::WriteFileAt(pdf, "an older file"));
            bool cancelled = false;
            // Queued before the export starts, the timer fires once the export lets events
            // through, and finds the progress dialog under the roster window. The list is long so
            // that the export is still running then.
            QTimer::singleShot(0, [&] {
                if (auto* progress = dlg.GetSafeHwnd()->findChild<QProgressDialog*>()) {
                    progress->cancel();
                    cancelled = true;
                }
            });
            MessageBoxRecorder boxes;
            ExportPdf(dlg, pdf);
            QVERIFY(cancelled);
            // Cancelling is the user's own choice, so it must not be reported as a failure.
            QCOMPARE(boxes.boxes.size(), std::size_t(0));
            if (there) {
                QCOMPARE(RosterFolder::ReadFileAt(pdf), std::string("an older file"));
                // The older file is removed once its content is checked, or the listing would
                // differ from the one taken at the start.
                std::filesystem::remove(pdf);
            }
            QCOMPARE(FolderEntries(roster.Dir()), before);
        }
        dlg.EndDialog(IDCANCEL);
    }

    void aFailedPdfIsTold()
    {
        const GlobalRoster roster({Student("Ann", 20, "Pune", "India", 3.0)});
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        MessageBoxRecorder boxes;
        ExportPdf(dlg, (roster.Dir() / "no-such-folder" / "out.pdf").string());
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QVERIFY(boxes.boxes[0].text.starts_with("The list could not be saved as PDF: could not create a new file in"));
        dlg.EndDialog(IDCANCEL);
    }

    void theWindowMenuHoldsTheEntries()
    {
        const GlobalRoster roster;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        std::map<UINT, std::string> entries;
        // Looking up an id that is not in the menu gives an empty text, so a missing entry fails
        // its comparison below.
        for (const CMenu::Item& item : dlg.GetSystemMenu(FALSE)->Items())
            entries[item.id] = item.text;
        QCOMPARE(entries[IDM_PRINT], std::string("Print…\tCtrl+P"));
        QCOMPARE(entries[IDM_EXPORT_PDF], std::string("Export to P&DF…"));
        QCOMPARE(entries[IDM_STATISTICS], std::string("&Statistics…"));
        dlg.EndDialog(IDCANCEL);
    }

    void aPdfNeverGoesOverTheRostersOwnFiles()
    {
        const GlobalRoster roster({Student("Ann", 20, "Pune", "India", 3.0)});
        const std::string before = roster.ReadFile();
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        // Each round has its own recorder, so exactly one refusal is expected for the roster and
        // one for its lock file.
        for (const std::string& path : {roster.Path(), roster.Path() + ".lock"}) {
            MessageBoxRecorder boxes;
            ExportPdf(dlg, path);
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
            QVERIFY(boxes.boxes[0].text.find("is Quillmere's own roster file") != std::string::npos);
        }
        QCOMPARE(roster.ReadFile(), before);
        dlg.EndDialog(IDCANCEL);
    }

    void printShowsAPreviewOfThePages()
    {
        const GlobalRoster roster(ManyStudents(130));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        // Stays -1 if no preview opens, which tells that case from a preview without pages.
        int pages = -1;
        QTimer::singleShot(0, [&] {
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
                if (auto* widget = preview->findChild<QPrintPreviewWidget*>())
                    pages = widget->pageCount();
                if (const QString shot = qEnvironmentVariable("QUILLMERE_PREVIEW_SHOT"); !shot.isEmpty())
                    preview->grab().save(shot);
                // The key click below returns only after the modal preview has closed, so the
                // timer has to close it.
                preview->reject();
            }
        });
        QTest::keyClick(dlg.GetSafeHwnd(), Qt::Key_P, Qt::ControlModifier);
        // If full pages hold equally many rows, 130 rows make three pages at 44 to 64 rows a page;
        // a layout outside that range changes this number.
        QCOMPARE(pages, 3);
        dlg.EndDialog(IDCANCEL);
    }

    void aListTooLongForAPreviewGoesToThePrintDialogSayingWhy()
    {
        const GlobalRoster roster(ManyStudents(40'000));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        bool printDialog = false, preview = false;
        MessageBoxRecorder boxes;
        // The timer is queued while the message box is being answered, so it fires in the event
        // loop of the dialog that follows.
        boxes.whileShown = [&] {
            QTimer::singleShot(0, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                preview = qobject_cast<QPrintPreviewDialog*>(modal) != nullptr;
                if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
                    printDialog = true;
                    dialog->reject();
                } else if (modal && modal != dlg.GetSafeHwnd()) {
                    // Any other modal window, a preview included, is closed so that the test fails
                    // instead of hanging. The roster window itself is left open.
                    modal->close();
                }
            });
        };
        dlg.SendMessage(WM_SYSCOMMAND, IDM_PRINT, 0);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(boxes.boxes[0].text)
                    .contains(QRegularExpression("^The list fills \\d+ pages, more than a preview can show")));
        QVERIFY(printDialog);
        QVERIFY(!preview);
        dlg.EndDialog(IDCANCEL);
    }

    // This runs last, as g_store stays on the server from here on.
    void aRosterOnAServerIsNamedByItsServer()
    {
        PostgresServer server;
        const std::string address = server.NewDatabase("paper");
        g_store.UseServer(address);
        g_store.Load();
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        // No GlobalRoster is used here, so the PDF needs a folder from elsewhere.
        const RosterFolder folder;
        const std::string pdf = (folder.Dir() / "server.pdf").string();
        ExportPdf(dlg, pdf);
        const QStringList pages = PdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        // Every text contains the empty one, so an empty name would make the next check pass
        // without proof.
        QVERIFY(!g_store.RosterName().empty());
        // Both sides have runs of white space reduced to one blank, since -layout may widen gaps
        // or break lines.
        QVERIFY2(pages[0].simplified().contains(QString::fromStdString(g_store.RosterName()).simplified()), qPrintable(pages[0]));
        QVERIFY(!pages[0].contains("students.bin"));
        dlg.EndDialog(IDCANCEL);
    }
};

QTEST_MAIN(PrintTest)
#include "PrintTest.moc"
