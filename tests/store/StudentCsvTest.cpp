/*
 * Tests the CSV export and import of students, in memory and through files. Most cases build a
 * text, pass it to ReadStudentCsv or ReadStudentCsvFile, and look at the result: the students, the
 * bad rows with their lines and reasons, the encoding chosen, and whether reading was cancelled.
 * An import is all or nothing, so one bad row or a cancelled read leaves no students. The file
 * tests also cover ReplaceFileWith, which writes an export, and IsRosterOwnFile, which recognises
 * the roster's own files.
 */
#include "StudentCsv.h"

#include "RosterFolder.h"
#include "Students.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::literals;

// Gives the whole export, the header and then one row per student in order, so that tests can feed
// it straight back to the reader.
std::string Exported(const RecordArray& students)
{
    std::string out;
    AppendStudentCsvHeader(out);
    for (const StudentRecord& s : students)
        AppendStudentCsv(out, s);
    return out;
}

// Texts are compared only as far as FieldText reads them, so bytes after their end do not count.
// The GPA is compared by its bytes, which tells 0.0 from -0.0 and allows no rounding.
void ExpectSameFields(const StudentRecord& a, const StudentRecord& b)
{
    EXPECT_EQ(FieldText(a.szName), FieldText(b.szName));
    EXPECT_EQ(FieldText(a.szCity), FieldText(b.szCity));
    EXPECT_EQ(FieldText(a.szCountry), FieldText(b.szCountry));
    EXPECT_EQ(a.nAge, b.nAge);
    EXPECT_EQ(std::memcmp(&a.dGPA, &b.dGPA, sizeof a.dGPA), 0) << a.dGPA << " " << b.dGPA;
}

TEST(StudentCsv, ExportedStudentsImportWithTheSameFields)
{
    // The 500 generated students fill positions 0 to 499, so the hand-made ones start at 500, the
    // index the last check uses.
    RecordArray students = GeneratedStudents(500, 7);
    // This row needs quoting for its comma and its quotes. Its GPA, 0.30000000000000004, survives
    // only if the export writes enough digits to give back the same double.
    students.push_back(Student("O'Brien, \"Jr\"", 0, "São Paulo", "Brasil", 0.1 + 0.2));
    students.push_back(Student("Line\nbreak", 100, " spaced ", "a;b", 5.0));
    // A name of 31 bytes is the longest that fits, and the GPA lies just under 5, where rounding
    // in the export would show.
    students.push_back(Student(std::string(31, 'x'), 18, "Zürich", "Schweiz", 4.999999999999999));
    students.push_back(Student("Ünïcödé 名前", 42, "", "", 0.0));
    const std::string text = Exported(students);
    EXPECT_TRUE(text.starts_with("Name,Age,City,Country,GPA\r\n"));

    const StudentCsvImport read = ReadStudentCsv(text);
    ASSERT_EQ(read.badRows, 0u) << (read.problems.empty() ? "" : read.problems[0].reason);
    ASSERT_EQ(read.students.size(), students.size());
    for (std::size_t i = 0; i < students.size(); ++i)
        ExpectSameFields(read.students[i], students[i]);
    // Quillmere creates the record like this, with every other byte zero.
    EXPECT_EQ(std::memcmp(&read.students[500], &students[500], sizeof(StudentRecord)), 0);
}

TEST(StudentCsv, SpreadsheetsOwnForms)
{
    // Columns are found by their header names, in any order and letter case, and unknown ones are
    // skipped. With semicolons between fields a comma can be the decimal sign, so "3,5" reads as
    // 3.5. Blank lines, spaces around a number, a byte order mark and a last row without a line
    // end are accepted too.
    const struct {
        std::string_view text;
        double gpa;
    } cases[] = {
        {"gpa,COUNTRY,city,Age,name\n3.5,India,Pune,20,Asha\n", 3.5},
        {"\xEF\xBB\xBFName;Age;City;Country;GPA\r\nAsha;20;Pune;India;3,5\r\n", 3.5},
        {"Name;Age;City;Country;GPA\r\nAsha;20;Pune;India;3.5\r\n\r\n", 3.5},
        {"No,Name,Age,City,Country,GPA,Note\n1,Asha,20,Pune,India,3.5,\"extra, ignored\"\n", 3.5},
        {"Name,Age,City,Country,GPA\n\n\"Asha\",\" 20 \",\"Pune\",\"India\",\"35e-1\"", 3.5},
        {"Name,Age,City,Country,GPA\nAsha,+20,Pune,India,+0\n", 0.0},
    };
    for (const auto& c : cases) {
        const StudentCsvImport read = ReadStudentCsv(c.text);
        // The message is evaluated only when the check fails, and then there is a bad row, so
        // problems[0] exists.
        ASSERT_EQ(read.badRows, 0u) << c.text << ": " << read.problems[0].reason;
        ASSERT_EQ(read.students.size(), 1u) << c.text;
        ExpectSameFields(read.students[0], Student("Asha", 20, "Pune", "India", c.gpa));
    }
}

TEST(StudentCsv, BadRowsRefuseTheWholeFileWithTheirLines)
{
    // Each row breaks one rule, and the second text must occur in the reason given. Ages are whole
    // numbers from 0 to 100 and GPAs plain decimals from 0 to 5, so "20.0", "nan" and "0x1" are
    // refused. The row with a zero byte needs the sv suffix, since a plain literal would be cut at
    // that byte.
    const struct {
        std::string_view row;
        std::string_view reasonHas;
    } cases[] = {
        {"Asha,-1,Pune,India,3", "Age"},
        {"Asha,101,Pune,India,3", "Age"},
        {"Asha,20.0,Pune,India,3", "Age"},
        {"Asha,,Pune,India,3", "Age"},
        {"Asha,x,Pune,India,3", "Age"},
        {"Asha,20,Pune,India,5.01", "GPA"},
        {"Asha,20,Pune,India,-0.5", "GPA"},
        {"Asha,20,Pune,India,nan", "GPA"},
        {"Asha,20,Pune,India,inf", "GPA"},
        {"Asha,20,Pune,India,0x1", "GPA"},
        {"Asha,20,Pune,India,1e400", "GPA"},
        {"Asha,20,Pune,India,\"3,5,0\"", "GPA"},
        {"Asha,20,Pune,India,", "GPA"},
        {"12345678901234567890123456789012,20,Pune,India,3", "Name has 32 bytes"},
        {"Asha,20,Pune,ĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀ,3", "Country has 32 bytes"},  // There is no Windows-1252 byte for Ā.
        {"Asha,20,\"Pu\0ne\",India,3"sv, "zero byte"},
        {"Asha,20,Pune,India", "4 fields"},
        {"Asha,20,Pune,India,3,4", "6 fields"},
        {"Asha,20,\"Pune\"x,India,3", "quoted"},
        {"Asha,20,\"Pune,India,3", "not closed"},
    };
    for (const auto& c : cases) {
        std::string text = "Name,Age,City,Country,GPA\nGood,1,A,B,2\n\n";
        text.append(c.row.data(), c.row.size());
        text += "\nAlso,2,A,B,3\n";
        const StudentCsvImport read = ReadStudentCsv(text);
        EXPECT_TRUE(read.students.empty()) << c.row;
        ASSERT_GE(read.problems.size(), 1u) << c.row;
        EXPECT_EQ(read.problems[0].line, 4u) << c.row;
        EXPECT_NE(read.problems[0].reason.find(c.reasonHas), std::string::npos) << c.row << ": " << read.problems[0].reason;
    }
}

TEST(StudentCsv, ThirtyOneBytesOfAccentsFit)
{
    const std::string name = std::string(15, 'a') + "ÄÄÄÄÄÄÄÄ";  // It takes 15 + 16 bytes.
    const StudentCsvImport read = ReadStudentCsv("Name,Age,City,Country,GPA\n" + name + ",1,A,B,2\n");
    // The name has only 23 characters, but the limit counts bytes: 31 fit and 32 do not.
    ASSERT_EQ(read.students.size(), 1u);
    EXPECT_EQ(FieldText(read.students[0].szName), name);
}

TEST(StudentCsv, ManyBadRowsShowTheFirstOnesAndCountThemAll)
{
    std::string text = "Name,Age,City,Country,GPA\n";
    for (int i = 0; i < 25; ++i)
        text += "A," + std::to_string(200 + i) + ",B,C,1\nOk,1,B,C,1\n";
    const StudentCsvImport read = ReadStudentCsv(text);
    EXPECT_TRUE(read.students.empty());
    // The count goes on after the list of problems is full, so badRows may be larger than
    // problems.size().
    EXPECT_EQ(read.badRows, 25u);
    ASSERT_EQ(read.problems.size(), kReportedProblems);
    for (std::size_t i = 0; i < read.problems.size(); ++i)
        EXPECT_EQ(read.problems[i].line, 2 + 2 * i);
}

TEST(StudentCsv, AHeaderWithoutTheColumnsIsRefused)
{
    for (std::string_view text : {"", "Name,Age,City,Country\nA,1,B,C\n", "Name,Age,City,Country,GPA,Name\n",
                                  "Name|Age|City|Country|GPA\n", "A,1,B,C,2\n", "sep=\n"}) {
        const StudentCsvImport read = ReadStudentCsv(text);
        EXPECT_TRUE(read.students.empty()) << text;
        ASSERT_EQ(read.problems.size(), 1u) << text;
        EXPECT_EQ(read.problems[0].line, 1u);
        EXPECT_EQ(read.badRows, 1u);
    }
}

TEST(StudentCsv, ACancelledReadReturnsNothing)
{
    // The text must be long enough for the reader to report progress at least three times.
    const std::string text = Exported(GeneratedStudents(300'000, 3));
    int calls = 0;
    const StudentCsvImport read = ReadStudentCsv(text, [&](double fraction) {
        EXPECT_GT(fraction, 0.0);
        EXPECT_LT(fraction, 1.0);
        // The first two calls answer true and the third false, which cancels the read. The count
        // staying at 3 shows that no call follows a refusal.
        return ++calls < 3;
    });
    EXPECT_TRUE(read.cancelled);
    EXPECT_TRUE(read.students.empty());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ReadStudentCsv(text, [](double) { return true; }).students.size(), 300'000u);
}

// A spreadsheet saves one student in each of these forms (see csv-forms/; the UTF-16 files were
// written by hand, as Excel writes "Unicode text").
TEST(StudentCsvFile, EveryFormReadsAsTheSameStudent)
{
    // The flag is the expected readAsWindows1252: true only for the files whose accents are not
    // UTF-8. The separators and the decimal sign vary too, but the student must come out the same.
    const struct {
        const char* file;
        bool windows1252;
    } cases[] = {
        {"utf8.csv", false},           {"utf8-bom-semicolons.csv", false},
        {"windows-1252.csv", true},    {"windows-1252-semicolons.csv", true},
        {"cr-only.csv", true},         {"utf16le-tabs.txt", false},
        {"utf16be-commas.csv", false}, {"utf16le-sep.csv", false},
        {"tabs.tsv", false},           {"sep-semicolon.csv", false},
        {"sep-pipe.csv", false},       {"quoted-decimal-comma.csv", false},
    };
    const StudentRecord bjorn = Student("Björn", 20, "Malmö", "Sverige", 3.36);
    for (const auto& c : cases) {
        // The folder macro has to be a string literal, because it is joined with "/" at compile
        // time.
        const StudentCsvImport read = ReadStudentCsvFile(std::string(QUILLMERE_CSV_FORMS_DIR "/") + c.file);
        ASSERT_EQ(read.unreadable, "") << c.file;
        ASSERT_EQ(read.badRows, 0u) << c.file << ": line " << read.problems[0].line << ": " << read.problems[0].reason;
        ASSERT_EQ(read.students.size(), 1u) << c.file;
        EXPECT_EQ(read.readAsWindows1252, c.windows1252) << c.file;
        // The texts are in UTF-8 whatever the file's encoding.
        EXPECT_EQ(std::memcmp(&read.students[0], &bjorn, sizeof bjorn), 0)
            << c.file << ": " << FieldText(read.students[0].szName) << " " << read.students[0].dGPA;
    }
}

TEST(StudentCsv, AProblemQuotesAFewCharactersOfItsFieldAndShowsZeroBytes)
{
    std::string text = "Name,Age,City,Country,GPA\n";
    // Ten rows have both numbers wrong apart from the GPA, which is too large only in the first:
    // there it has 20 million digits, elsewhere it is 1. A reason that copied its field would be
    // as long as the field.
    for (int i = 0; i < 10; ++i)
        text += "A," + std::string(100'000, '7') + ",B,C,\"" + std::string(i == 0 ? 20'000'000 : 1, '1') + "\"\n";
    text += "Z,\"2\0\",B,C,1\nLast,200,B,C,1\n"s;
    const StudentCsvImport read = ReadStudentCsv(text);
    EXPECT_EQ(read.badRows, 12u);
    ASSERT_EQ(read.problems.size(), kReportedProblems);
    // A quoted field is cut after 40 characters and marked with an ellipsis.
    const std::string age = "Age must be a whole number from 0 to 100, not \"" + std::string(40, '7') + "…\"";
    // Two faults in one row share one problem, joined by a semicolon, in the order Age and then
    // GPA.
    EXPECT_EQ(read.problems[0].reason, age + "; GPA must be a number from 0 to 5, not \"" + std::string(40, '1') + "…\"");
    for (const CsvProblem& problem : read.problems)
        EXPECT_LT(problem.reason.size(), 200u);

    // The s suffix keeps the zero bytes in the text. They must make the numbers invalid, not end
    // them early as "2" and "1", and they appear in the reason as a backslash and a 0.
    const StudentCsvImport zero = ReadStudentCsv("Name,Age,City,Country,GPA\nZ,\"2\0\",B,C,\"1\0\"\nLast,200,B,C,1\n"s);
    ASSERT_EQ(zero.problems.size(), 2u);
    EXPECT_EQ(zero.problems[0].reason,
              "Age must be a whole number from 0 to 100, not \"2\\0\"; GPA must be a number from 0 to 5, not \"1\\0\"");
    EXPECT_EQ(zero.problems[1].line, 3u);
}

// A text starting with =, +, -, @, a tab or a carriage return gets an apostrophe in front on
// export, and the import takes one off. A text that already starts with an apostrophe gets
// another, or the import would remove its own: "'quoted" goes out as "''quoted" and comes back
// whole.
TEST(StudentCsv, TextsASpreadsheetWouldRunAreExportedWithAQuoteAndComeBackExactly)
{
    const RecordArray students{
        Student("=HYPERLINK(\"http://x.eg\",\"A\")", 20, "+Pune", "@India", 1),
        Student("-2+3", 0, "\tTab", "\rCR", 5),
        Student("'quoted", 100, "''", "'", 2.5),
        Student("Plain", 1, "Oslo", "=", 0),
    };
    const std::string text = Exported(students);
    // The apostrophe goes inside the CSV quotes, and the text's own quotes are doubled as usual.
    EXPECT_NE(text.find("\"'=HYPERLINK(\"\"http://x.eg\"\",\"\"A\"\")\",20,'+Pune,'@India,1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("'-2+3,0,'\tTab,\"'\rCR\",5\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("''quoted,100,''','',2.5\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Plain,1,Oslo,'=,0\r\n"), std::string::npos) << text;
    const StudentCsvImport read = ReadStudentCsv(text);
    ASSERT_EQ(read.students.size(), students.size());
    for (std::size_t i = 0; i < students.size(); ++i)
        EXPECT_EQ(std::memcmp(&read.students[i], &students[i], sizeof(StudentRecord)), 0) << FieldText(students[i].szName);
}

TEST(StudentCsv, AWindows1252TextTooLongInUtf8ComesBackAsItsBytes)
{
    // The texts are é, then € Ÿ and ü, then "café": 31 bytes each, twice as many in UTF-8.
    const RecordArray students{Student(std::string(31, '\xE9'), 20, "\x80\x9F" + std::string(29, '\xFC'), "caf\xE9", 1)};
    const std::string text = Exported(students);
    std::string accents;
    for (int i = 0; i < 31; ++i)
        accents += "é";
    EXPECT_NE(text.find(accents + ",20,€Ÿü"), std::string::npos) << text;
    const StudentCsvImport read = ReadStudentCsv(text);
    ASSERT_EQ(read.students.size(), 1u) << read.problems[0].reason;
    EXPECT_EQ(FieldText(read.students[0].szName), FieldText(students[0].szName));
    EXPECT_EQ(FieldText(read.students[0].szCity), FieldText(students[0].szCity));
    // Here the bytes differ from the original on purpose: "caf\xE9" had 4 bytes, and its UTF-8
    // form has 5 and fits, so it is not turned back.
    EXPECT_EQ(FieldText(read.students[0].szCountry), "café");  // The field keeps UTF-8 where it fits.
    // A character Windows-1252 lacks cannot be stored that way.
    const StudentCsvImport greek = ReadStudentCsv("Name,Age,City,Country,GPA\n" + std::string(30, 'a') + "Ω,1,B,C,1\n");
    // The 30 letters and the two bytes of Ω make 32, and with no single byte for Ω there is no
    // shorter form to fall back on.
    ASSERT_EQ(greek.problems.size(), 1u);
    EXPECT_EQ(greek.problems[0].reason, "Name has 32 bytes; at most 31 fit");
}

TEST(StudentCsv, SequencesCutBetweenPiecesComeWhole)
{
    // The reader takes a text a megabyte at a time, and some of these pads put the cut in a sequence.
    for (std::size_t pad = 0; pad < 24; ++pad) {
        // The pad is the name of a sixth, unknown column, which the reader skips. Rows therefore
        // end in a comma, to have six fields as well.
        std::u16string utf16 = u"\xFEFFName,Age,City,Country,GPA,";
        utf16.append(pad, u'x');
        utf16 += u"\r\n";
        std::string utf8 = "Name,Age,City,Country,GPA," + std::string(pad, 'x') + "\n";
        // A UTF-16 row takes 18 units, or 36 bytes, and each pad step shifts the rows by one unit.
        // The 24 pads thus bring every place in a row to the megabyte mark, also the middle of a
        // surrogate pair.
        while (utf16.size() * 2 < (std::size_t{1} << 20) + 100) {
            utf16 += u"\U0001F600\U0001F600\U0001F600,1,\u00E9\u00E9,C,1,\r\n";
            utf8 += "😀😀😀,1,éé,C,1,\n";
        }
        // The units are copied in the machine's own byte order, and the byte order mark in front
        // tells the reader which one that is.
        const std::string bytes(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
        for (const std::string& text : {bytes, utf8}) {
            const StudentCsvImport read = ReadStudentCsv(text);
            ASSERT_EQ(read.badRows, 0u) << pad << ": " << read.problems[0].reason;
            // A character cut in two and taken for broken UTF-8 would make the reader fall back to
            // Windows-1252 and garble the names.
            EXPECT_FALSE(read.readAsWindows1252);
            for (const StudentRecord& s : read.students)
                ASSERT_EQ(FieldText(s.szName), "😀😀😀") << pad;
        }
    }
}

TEST(StudentCsvFile, ALargeFileIsRefusedAndAGrowingOneReadAsItWasWhenOpened)
{
    RosterFolder folder;
    const std::string huge = (folder.Dir() / "huge.csv").string();
    {
        Descriptor fd(::open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        // One byte over the limit is enough to be refused.
        ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(kLargestCsvFile + 1)), 0);  // The file stays sparse.
    }
    EXPECT_EQ(ReadStudentCsvFile(huge).unreadable, "\"" + huge + "\" is larger than 4 GiB, the most an import reads");
    std::filesystem::remove(huge);

    const std::string growing = (folder.Dir() / "growing.csv").string();
    const RecordArray students = GeneratedStudents(200'000, 5);
    ASSERT_TRUE(RosterFolder::WriteFileAt(growing, Exported(students)));
    std::vector<double> fractions;
    const StudentCsvImport read = ReadStudentCsvFile(growing, [&](double fraction) {
        // The row is added during the first progress call, while the file is being read. The
        // stream is a temporary, so it is closed and the row written before the reader goes on.
        // The student count below must not include it.
        if (fractions.empty())
            std::ofstream(growing, std::ios::app) << "Late,1,B,C,1\r\n";
        fractions.push_back(fraction);
        return true;
    });
    EXPECT_EQ(read.students.size(), students.size());
    ASSERT_GE(fractions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GT(fractions.front(), 0.0);
    EXPECT_LT(fractions.back(), 1.0);

    int calls = 0;
    // The very first call answers false, since 1 > 1 does not hold, so reading stops after one
    // call.
    const StudentCsvImport cancelled = ReadStudentCsvFile(growing, [&](double) { return ++calls > 1; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.students.empty());
    EXPECT_EQ(calls, 1);
}

TEST(StudentCsvFile, AFileNotUtf8IsReadAsWindows1252WithProgressThatNeverGoesBack)
{
    RosterFolder folder;
    const std::string path = (folder.Dir() / "late.csv").string();
    // The one byte that is not UTF-8 comes late, after a first pass over most of the file.
    std::string text = Exported(GeneratedStudents(100'000, 5));
    text += "Bj\xF6rn,20,Malm\xF6,Sverige,3.36\r\n";
    ASSERT_TRUE(RosterFolder::WriteFileAt(path, text));
    std::vector<double> fractions;
    // The reader has to start over in the other encoding once it meets the bad byte. Fractions
    // that began again from the start would not be sorted, so the check below covers the change
    // from one pass to the next.
    const StudentCsvImport read = ReadStudentCsvFile(path, [&](double fraction) {
        fractions.push_back(fraction);
        return true;
    });
    ASSERT_EQ(read.students.size(), 100'001u);
    EXPECT_TRUE(read.readAsWindows1252);
    EXPECT_EQ(FieldText(read.students.back().szName), "Björn");
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_LT(fractions.back(), 1.0);
}

TEST(StudentCsvFile, ExportNeverWritesThroughALinkOrIntoAFifoOrDevice)
{
    RosterFolder folder;
    StoreFailure failure;
    const std::filesystem::path target = folder.Dir() / "shared.csv";
    ASSERT_TRUE(RosterFolder::WriteFileAt(target.string(), "theirs"));
    // With this mode the target could be written through the link, so its unchanged content shows
    // that the link itself was replaced.
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const std::filesystem::path link = folder.Dir() / "link.csv";
    std::filesystem::create_symlink(target, link);
    ASSERT_TRUE(ReplaceFileWith(link.string(), "ours", failure));
    EXPECT_EQ(RosterFolder::ReadFileAt(target.string()), "theirs");
    struct stat st;
    // lstat does not follow links, so it tells whether the name is now a regular file. Its mode is
    // that of a new file, 0600, not the target's 0666.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string fifo = (folder.Dir() / "pipe.csv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a fifo for writing can wait for a reader, and writes to /dev/full fail for lack of
    // space. The reason expected is the file type, so neither of these may be what the caller
    // sees.
    for (const std::string& path : {fifo, std::string("/dev/full")}) {
        failure = {};
        EXPECT_FALSE(ReplaceFileWith(path, "x", failure)) << path;
        EXPECT_EQ(failure.reason, "it is not a regular file") << path;
    }
}

TEST(StudentCsvFile, TheRostersOwnFilesAreKnownByAnyName)
{
    RosterFolder folder;
    const RosterPlace place = LocateRoster(folder.Path());
    ASSERT_TRUE(RosterFolder::WriteFileAt(folder.Path(), ""));
    const std::filesystem::path hardLink = folder.Dir() / "other-name.csv";
    std::filesystem::create_hard_link(folder.Path(), hardLink);
    // The names include the lock file, the socket, a path with a "." in it and a hard link. The
    // hard link has a name of its own, so comparing paths would not find it; it has to be
    // recognised as the same file.
    for (const std::string& own : {folder.Path(), place.lockFile, folder.Path() + ".socket", hardLink.string(),
                                   (folder.Dir() / "." / "students.bin").string()})
        EXPECT_TRUE(IsRosterOwnFile(place, own)) << own;
    EXPECT_FALSE(IsRosterOwnFile(place, (folder.Dir() / "students.csv").string()));
}

TEST(StudentCsvFile, ReplacedFileKeepsItsModeAndANewOneIsPrivate)
{
    RosterFolder folder;
    const std::string path = (folder.Dir() / "out.csv").string();
    StoreFailure failure;
    ASSERT_TRUE(ReplaceFileWith(path, "first", failure));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The new mode differs from the private default, so the second write shows that the mode comes
    // from the file being replaced.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(ReplaceFileWith(path, "second", failure));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(RosterFolder::ReadFileAt(path), "second");
    // Only the result may be left in the folder, with no temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Dir()), {}), 1);
}

TEST(StudentCsvFile, FailuresAreTold)
{
    RosterFolder folder;
    StoreFailure failure;
    // A find result of 0 means that the message begins with these words.
    EXPECT_EQ(ReadStudentCsvFile((folder.Dir() / "missing.csv").string()).unreadable.find("could not open"), 0u);
    EXPECT_TRUE(ReadStudentCsvFile(folder.Dir().string()).unreadable.ends_with("is not a regular file"));
    EXPECT_FALSE(ReplaceFileWith((folder.Dir() / "no-such-folder" / "out.csv").string(), "x", failure));
    EXPECT_TRUE(failure.Failed());
    // The failure is cleared so that the next check cannot pass on what the previous call left in
    // it.
    failure = {};
    EXPECT_FALSE(ReplaceFileWith(folder.Dir().string(), "x", failure));
    EXPECT_TRUE(failure.Failed());
}

}  // namespace
