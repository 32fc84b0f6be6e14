#include "StudentCsv.h"

#include "CsvFile.h"
#include "PosixFile.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Column { kName, kAge, kCity, kCountry, kGpa, kColumns };
constexpr std::array<std::string_view, kColumns> kHeadings{"Name", "Age", "City", "Country", "GPA"};
constexpr std::size_t kMaxTextBytes = kTextFieldSize - 1;

bool SameHeading(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Which field holds each column; nothing when the record does not name all five once.
std::optional<std::array<std::size_t, kColumns>> ColumnsOf(const std::vector<std::string>& header)
{
    std::array<std::size_t, kColumns> at;
    at.fill(SIZE_MAX);
    for (std::size_t i = 0; i < header.size(); ++i)
        for (std::size_t c = 0; c < kColumns; ++c)
            if (SameHeading(Trimmed(header[i]), kHeadings[c])) {
                if (at[c] != SIZE_MAX)
                    return std::nullopt;
                at[c] = i;
            }
    for (const std::size_t i : at)
        if (i == SIZE_MAX)
            return std::nullopt;
    return at;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::optional<int> ReadAge(std::string_view text)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || (text.front() != '-' && !IsDigit(text.front())))
        return std::nullopt;
    int age = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), age);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return age;
}

// Digits with one optional decimal mark and fraction, an optional exponent: no "nan", "inf"
// or hexadecimal, which from_chars would take.
std::optional<double> ReadGpa(std::string_view text, bool decimalComma)
{
    text = Trimmed(text);
    std::string number(text);
    if (!number.empty() && number.front() == '+')
        number.erase(0, 1);
    std::size_t i = number.empty() || number.front() != '-' ? 0 : 1;
    std::size_t digits = 0;
    while (i < number.size() && IsDigit(number[i]))
        ++i, ++digits;
    if (i < number.size() && (number[i] == '.' || (decimalComma && number[i] == ','))) {
        number[i++] = '.';
        while (i < number.size() && IsDigit(number[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            ++i;
        const std::size_t from = i;
        while (i < number.size() && IsDigit(number[i]))
            ++i;
        if (i == from)
            return std::nullopt;
    }
    if (i != number.size())
        return std::nullopt;
    double gpa = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), gpa);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return gpa;
}

// Why the text cannot be the field, or nothing when it can.
std::optional<std::string> TextProblem(std::string_view text, std::string_view column)
{
    if (text.size() > kMaxTextBytes)
        return std::string(column) + " has " + std::to_string(text.size()) + " bytes; at most " + std::to_string(kMaxTextBytes) +
               " fit";
    if (text.find('\0') != std::string_view::npos)
        return std::string(column) + " holds a zero byte";
    return std::nullopt;
}

void CopyText(char (&field)[kTextFieldSize], std::string_view text)
{
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
}

// The separator is the one whose reading of the first record names all the columns.
char SeparatorOf(std::string_view text)
{
    std::vector<std::string> header;
    for (const char separator : {',', ';'}) {
        csv::Reader reader(text, separator);
        if (reader.Next(header) && ColumnsOf(header))
            return separator;
    }
    return '\0';
}

}  // namespace

void AppendStudentCsvHeader(std::string& out)
{
    csv::AppendRecord(out, {kHeadings.begin(), kHeadings.end()});
}

void AppendStudentCsv(std::string& out, const StudentRecord& student)
{
    AppendStudentCsv(out, FieldText(student.szName), student.nAge, FieldText(student.szCity), FieldText(student.szCountry),
                     student.dGPA);
}

void AppendStudentCsv(std::string& out, std::string_view name, int age, std::string_view city, std::string_view country,
                      double gpa)
{
    char ageText[16];
    char gpaText[32];
    const auto ageEnd = std::to_chars(ageText, ageText + sizeof ageText, age).ptr;
    const auto gpaEnd = std::to_chars(gpaText, gpaText + sizeof gpaText, gpa).ptr;
    csv::AppendRecord(out, {name, std::string_view(ageText, static_cast<std::size_t>(ageEnd - ageText)), city, country,
                            std::string_view(gpaText, static_cast<std::size_t>(gpaEnd - gpaText))});
}

StudentCsvImport ReadStudentCsv(std::string_view text, const std::function<bool(double)>& progress)
{
    StudentCsvImport result;
    const auto problem = [&result](std::size_t line, std::string reason) {
        ++result.badRows;
        if (result.problems.size() < kReportedProblems)
            result.problems.push_back({line, std::move(reason)});
    };
    const char separator = SeparatorOf(text);
    if (separator == '\0') {
        problem(1, "the first line must name the columns Name, Age, City, Country and GPA, each once, "
                   "separated by commas or semicolons");
        return result;
    }
    csv::Reader reader(text, separator);
    std::vector<std::string> fields;
    reader.Next(fields);
    const std::array<std::size_t, kColumns> at = *ColumnsOf(fields);
    const std::size_t width = fields.size();

    constexpr std::size_t kRowsBetweenProgress = 16384;
    std::size_t sinceProgress = 0;
    while (reader.Next(fields)) {
        if (progress && ++sinceProgress == kRowsBetweenProgress) {
            sinceProgress = 0;
            if (!progress(static_cast<double>(reader.Offset()) / static_cast<double>(text.size()))) {
                result = {};
                result.cancelled = true;
                return result;
            }
        }
        if (fields.size() == 1 && fields[0].empty())
            continue;
        const std::size_t line = reader.Line();
        if (fields.size() != width) {
            problem(line, std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                              " where the first line has " + std::to_string(width));
            continue;
        }
        std::string reasons;
        const auto refuse = [&reasons](std::string why) { reasons += (reasons.empty() ? "" : "; ") + why; };
        for (const Column c : {kName, kCity, kCountry})
            if (auto why = TextProblem(fields[at[c]], kHeadings[c]))
                refuse(std::move(*why));
        const std::optional<int> age = ReadAge(fields[at[kAge]]);
        if (!age || *age < 0 || *age > 100)
            refuse("Age must be a whole number from 0 to 100, not \"" + fields[at[kAge]] + "\"");
        const std::optional<double> gpa = ReadGpa(fields[at[kGpa]], separator == ';');
        if (!gpa || !(*gpa >= 0.0 && *gpa <= 5.0))
            refuse("GPA must be a number from 0 to 5, not \"" + fields[at[kGpa]] + "\"");
        if (!reasons.empty()) {
            problem(line, std::move(reasons));
            continue;
        }
        if (result.badRows > 0)
            continue;  // nothing will be imported: only the problems count
        // Zeroed: the record array leaves a record made without a value unset.
        StudentRecord& student = result.students.emplace_back(StudentRecord{});
        CopyText(student.szName, fields[at[kName]]);
        CopyText(student.szCity, fields[at[kCity]]);
        CopyText(student.szCountry, fields[at[kCountry]]);
        student.nAge = *age;
        student.dGPA = *gpa;
    }
    if (!reader.Error().empty())
        problem(reader.ErrorLine(), reader.Error());
    if (result.badRows > 0)
        result.students = {};
    return result;
}

bool ReadWholeFile(const std::string& path, std::string& text, StoreFailure& failure)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return Fail(failure, "open " + path, "open", errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return Fail(failure, "read " + path, "fstat", errno);
    if (!S_ISREG(st.st_mode))
        return Fail(failure, "read " + path, "", EINVAL);
    text.clear();
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    for (;;) {
        if (have == text.size())
            text.resize(text.size() + 65536);  // the file may have grown since
        const ssize_t n = ::read(fd.get(), text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(failure, "read " + path, "read", errno);
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    text.resize(have);
    return true;
}

bool ReplaceFileWith(const std::string& path, std::string_view text, StoreFailure& failure)
{
    const std::string dir = DirectoryOf(path);
    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return Fail(failure, "write " + path, "", EISDIR);
    std::string temporary = dir + "/." + BaseNameOf(path) + ".XXXXXX";
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));  // mode 0600
    if (!fd.valid())
        return Fail(failure, "create a new file in " + dir, "mkostemp", errno);
    const auto abandon = [&](const char* call, int error) {
        ::unlink(temporary.c_str());
        return Fail(failure, "write " + path, call, error);
    };
    if (exists && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
        return abandon("fchmod", errno);
    if (!WriteAll(fd.get(), text.data(), text.size()))
        return abandon("write", errno);
    if (::fsync(fd.get()) != 0)
        return abandon("fsync", errno);
    if (!fd.Close())
        return abandon("close", errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return abandon("rename", errno);
    if (!SyncDirectory(dir))
        return Fail(failure, "write " + path + " to disk", "fsync", errno);
    return true;
}
