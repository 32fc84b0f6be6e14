#include "StudentCsv.h"

#include "RosterFolder.h"
#include "Students.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

using namespace std::literals;

std::string Exported(const RecordArray& students)
{
    std::string out;
    AppendStudentCsvHeader(out);
    for (const StudentRecord& s : students)
        AppendStudentCsv(out, s);
    return out;
}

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
    RecordArray students = GeneratedStudents(500, 7);
    students.push_back(Student("O'Brien, \"Jr\"", 0, "São Paulo", "Brasil", 0.1 + 0.2));
    students.push_back(Student("Line\nbreak", 100, " spaced ", "a;b", 5.0));
    students.push_back(Student(std::string(31, 'x'), 18, "Zürich", "Schweiz", 4.999999999999999));
    students.push_back(Student("Ünïcödé 名前", 42, "", "", 0.0));
    const std::string text = Exported(students);
    EXPECT_TRUE(text.starts_with("Name,Age,City,Country,GPA\r\n"));

    const StudentCsvImport read = ReadStudentCsv(text);
    ASSERT_EQ(read.badRows, 0u) << (read.problems.empty() ? "" : read.problems[0].reason);
    ASSERT_EQ(read.students.size(), students.size());
    for (std::size_t i = 0; i < students.size(); ++i)
        ExpectSameFields(read.students[i], students[i]);
    // what Quillmere creates: every other byte zero
    EXPECT_EQ(std::memcmp(&read.students[500], &students[500], sizeof(StudentRecord)), 0);
}

TEST(StudentCsv, SpreadsheetsOwnForms)
{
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
        ASSERT_EQ(read.badRows, 0u) << c.text << ": " << read.problems[0].reason;
        ASSERT_EQ(read.students.size(), 1u) << c.text;
        ExpectSameFields(read.students[0], Student("Asha", 20, "Pune", "India", c.gpa));
    }
}

TEST(StudentCsv, BadRowsRefuseTheWholeFileWithTheirLines)
{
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
        {"Asha,20,Pune,ĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀ,3", "Country has 32 bytes"},  // no Windows-1252 byte for Ā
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
    const std::string name = std::string(15, 'a') + "ÄÄÄÄÄÄÄÄ";  // 15 + 16 bytes
    const StudentCsvImport read = ReadStudentCsv("Name,Age,City,Country,GPA\n" + name + ",1,A,B,2\n");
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
    const std::string text = Exported(GeneratedStudents(300'000, 3));
    int calls = 0;
    const StudentCsvImport read = ReadStudentCsv(text, [&](double fraction) {
        EXPECT_GT(fraction, 0.0);
        EXPECT_LT(fraction, 1.0);
        return ++calls < 3;
    });
    EXPECT_TRUE(read.cancelled);
    EXPECT_TRUE(read.students.empty());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ReadStudentCsv(text, [](double) { return true; }).students.size(), 300'000u);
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
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(ReplaceFileWith(path, "second", failure));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(RosterFolder::ReadFileAt(path), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Dir()), {}), 1);
}

TEST(StudentCsvFile, FailuresAreTold)
{
    RosterFolder folder;
    StoreFailure failure;
    EXPECT_EQ(ReadStudentCsvFile((folder.Dir() / "missing.csv").string()).unreadable.find("could not open"), 0u);
    EXPECT_TRUE(ReadStudentCsvFile(folder.Dir().string()).unreadable.ends_with("is not a regular file"));
    EXPECT_FALSE(ReplaceFileWith((folder.Dir() / "no-such-folder" / "out.csv").string(), "x", failure));
    EXPECT_TRUE(failure.Failed());
    failure = {};
    EXPECT_FALSE(ReplaceFileWith(folder.Dir().string(), "x", failure));
    EXPECT_TRUE(failure.Failed());
}

}  // namespace
