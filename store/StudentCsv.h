// A spreadsheet reads and writes students like this: a header row naming the columns, then one
// student a row.
#pragma once

#include "RecordArray.h"
#include "RosterPlace.h"
#include "StoreFailure.h"
#include "StudentRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Appends "Name,Age,City,Country,GPA" and its CRLF.
void AppendStudentCsvHeader(std::string& out);
// Appends one student: the texts in UTF-8 as the window shows them, the age in decimal, the GPA
// in the shortest form that reads back as the same double. A text that a spreadsheet would take
// for a formula (one that begins with =, +, -, @, a tab or a CR) or that begins with ' is
// written with a ' before it, which the spreadsheet hides and the import takes off again.
void AppendStudentCsv(std::string& out, const StudentRecord& student);

struct CsvProblem {
    std::size_t line;
    std::string reason;
};

struct StudentCsvImport {
    RecordArray students;              // The students stay empty unless every row was good.
    std::vector<CsvProblem> problems;  // Only the first kReportedProblems are kept, in file order.
    std::size_t badRows = 0;           // Every row refused counts here; a file that cannot be read at all counts 1.
    bool cancelled = false;
    bool readAsWindows1252 = false;  // The file is not UTF-8, so its bytes were read as Windows-1252.
    // The reason the file could not be read at all goes here, to follow "Nothing was imported: ";
    // then nothing else counts.
    std::string unreadable;
};
inline constexpr std::size_t kReportedProblems = 10;
// An import reads no larger file than this.
inline constexpr std::uint64_t kLargestCsvFile = std::uint64_t{4} << 30;

// Reads students from a file's text. The first record names the columns Name, Age, City,
// Country and GPA in any order and any case (other columns are passed over); the fields are
// separated by commas, semicolons or tabs, or by the character a first line "sep=;" names.
// The text is UTF-8 (with or without a byte order mark), UTF-16 with a byte order mark, or
// else Windows-1252. Each row is checked as the Add form checks a student: texts that fit the
// record (in UTF-8, or else in Windows-1252) with no zero byte, an age that is a whole number
// from 0 to 100, a GPA from 0 to 5 (with a decimal point or comma). Empty lines are passed
// over. progress(fraction read) is called now and then; when it returns false the reading
// stops and nothing is returned.
using CsvProgress = std::function<bool(double)>;
StudentCsvImport ReadStudentCsv(std::string_view text, const CsvProgress& progress = {});
// Does the same from a regular file of at most kLargestCsvFile bytes, read in pieces up to the
// size it had when it was opened. No failure (memory included) escapes: it is told in
// unreadable.
StudentCsvImport ReadStudentCsvFile(const std::string& path, const CsvProgress& progress = {});

// Tells whether path names the roster of place or a file the program keeps beside it (its lock,
// journal, note or socket), by any name.
bool IsRosterOwnFile(const RosterPlace& place, const std::string& path);
// Writes text to a new file beside path and renames it over path, so that a failure part-way
// leaves what was there. A new file is private to its owner, and a replaced regular file keeps
// its mode. A symbolic link is replaced by a new file and what it points to is left alone. A
// FIFO, a device or a folder is refused. No failure (memory included) escapes: it is told.
bool ReplaceFileWith(const std::string& path, std::string_view text, StoreFailure& failure);
// Does the same with the header and student(0) to student(count - 1), written in pieces.
bool ReplaceFileWithStudents(const std::string& path, std::size_t count,
                             const std::function<const StudentRecord&(std::size_t)>& student, StoreFailure& failure);
