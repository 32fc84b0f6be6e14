// Students as a spreadsheet reads and writes them: a header row naming the columns, then one
// student a row.
#pragma once

#include "RecordArray.h"
#include "StoreFailure.h"
#include "StudentRecord.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// "Name,Age,City,Country,GPA" and its CRLF.
void AppendStudentCsvHeader(std::string& out);
// One student: the texts as they are, the age in decimal, the GPA in the shortest form that
// reads back as the same double.
void AppendStudentCsv(std::string& out, const StudentRecord& student);
// The same with the texts given apart (converted to UTF-8 by the caller).
void AppendStudentCsv(std::string& out, std::string_view name, int age, std::string_view city, std::string_view country,
                      double gpa);

struct CsvProblem {
    std::size_t line;
    std::string reason;
};

struct StudentCsvImport {
    RecordArray students;              // empty unless every row was good
    std::vector<CsvProblem> problems;  // the first kReportedProblems, in file order
    std::size_t badRows = 0;           // all rows refused, and 1 for a file that cannot be read at all
    bool cancelled = false;
};
inline constexpr std::size_t kReportedProblems = 10;

// Reads students from a file's text. The first record names the columns Name, Age, City,
// Country and GPA in any order and any case (other columns are passed over); the fields are
// separated by commas, or by semicolons, and then a GPA's decimal point may be a comma. Each
// row is checked as the Add form checks a student: texts of at most 31 bytes (and no zero
// byte), an age that is a whole number from 0 to 100, a GPA from 0 to 5. Empty lines are
// passed over. progress(fraction read) is called now and then; when it returns false the
// reading stops and nothing is returned.
StudentCsvImport ReadStudentCsv(std::string_view text, const std::function<bool(double)>& progress = {});

// Reads a whole file; false with the failure told.
bool ReadWholeFile(const std::string& path, std::string& text, StoreFailure& failure);
// Writes text to a new file beside path and renames it over path, so that a failure part-way
// leaves what was there; a new file is private to its owner, a replaced one keeps its mode.
bool ReplaceFileWith(const std::string& path, std::string_view text, StoreFailure& failure);
