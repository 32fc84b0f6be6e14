/*
 * Imports students from CSV text, exports them to it, and replaces files whole through a temporary
 * file and a rename. On import, ReadPieces passes pieces to CsvImport, which settles the encoding
 * and the separator and feeds csv::Parser; StudentRows then checks each record against the columns
 * the header named. Text is taken as UTF-8 first, and read again from the start as Windows-1252
 * when it proves not to be. One bad row is enough for nothing to be imported, but later rows are
 * still checked so that their problems are counted. The export guards some texts with a leading
 * apostrophe, which the import takes off again.
 */
#include "StudentCsv.h"

#include "AppendNote.h"
#include "CsvFile.h"
#include "EditJournal.h"
#include "PosixFile.h"
#include "TextEncoding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These values index kHeadings, Columns and the texts of a row alike, so the order here and in
// kHeadings must stay the same; kColumns is the count and stays last.
enum Column { kName, kAge, kCity, kCountry, kGpa, kColumns };
constexpr std::array<std::string_view, kColumns> kHeadings{"Name", "Age", "City", "Country", "GPA"};
// One byte of the field is left for the zero that CopyText writes after the text.
constexpr std::size_t kMaxTextBytes = kTextFieldSize - 1;
// Of each field the reader keeps enough for any text that can fit and for what a message
// quotes; of a longer one only its length counts.
constexpr std::size_t kKeptBytes = 256;
// Forty characters take at most 160 bytes of UTF-8, so the kKeptBytes of a cut field are enough to
// fill a quotation.
constexpr std::size_t kQuotedCharacters = 40;
// A first record still unfinished after 1 MiB of text is refused, so that a file without line ends
// is not gathered whole in m_prefix.
constexpr std::size_t kLongestHeader = std::size_t{1} << 20;
// An import reads pieces of this size; an export ends a piece once it has reached it, so its last
// student may carry it a little beyond.
constexpr std::size_t kPiece = std::size_t{1} << 20;

bool SameHeading(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, whatever the locale, so "gpa" matches "GPA".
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

using Columns = std::array<std::size_t, kColumns>;

// Tells which field holds each column; nothing when the record does not name all five once.
std::optional<Columns> ColumnsOf(std::span<const csv::Field> header)
{
    Columns at;
    // SIZE_MAX marks a column not found yet, as 0 is the index of a real field.
    at.fill(SIZE_MAX);
    for (std::size_t i = 0; i < header.size(); ++i)
        for (std::size_t c = 0; c < kColumns; ++c)
            if (!header[i].Cut() && SameHeading(Trimmed(header[i].text), kHeadings[c])) {
                // A heading that comes twice refuses the record, as either field could be the
                // column. Headings that are none of the five are passed over:
                // "Id,Name,Age,City,Country,GPA" gives the indexes 1 to 5.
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

// The whole trimmed text must be one int: "12.0" stops from_chars at the point and gives nothing,
// and so does a number too large for an int. The range is left to Row, so "-5" comes back as -5.
std::optional<int> ReadAge(std::string_view text)
{
    text = Trimmed(text);
    // from_chars takes a minus sign but no plus sign, so a plus is removed first.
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

// A GPA is digits with one optional decimal mark (a point or a comma) and fraction, and an
// optional exponent: no "nan", "inf" or hexadecimal, which from_chars would take. A comma here
// can never have been a separator: the field was quoted, or the file's separator is another.
std::optional<double> ReadGpa(std::string_view text)
{
    text = Trimmed(text);
    std::string number(text);
    if (!number.empty() && number.front() == '+')
        number.erase(0, 1);
    // The shape is checked by hand before from_chars sees the number. Digits on both sides of the
    // mark are counted together, so ".5" and "3." pass while "." alone does not.
    std::size_t i = number.empty() || number.front() != '-' ? 0 : 1;
    std::size_t digits = 0;
    while (i < number.size() && IsDigit(number[i]))
        ++i, ++digits;
    if (i < number.size() && (number[i] == '.' || number[i] == ',')) {
        // from_chars knows only the point, whatever the locale, so "3,5" becomes "3.5" in this
        // copy.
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
        // An exponent needs a digit of its own: "3e" and "3e+" end here with nothing.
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

// Quotes a field for a message: a zero byte as \0, and no more than the first kQuotedCharacters
// characters, so that a box of problems stays small whatever the file.
std::string Quoted(const csv::Field& field, bool windows1252)
{
    const std::string utf8 = windows1252 ? text::Windows1252ToUtf8(field.text) : field.text;
    std::string out = "\"";
    std::size_t characters = 0;
    std::size_t i = 0;
    for (; i < utf8.size() && characters < kQuotedCharacters; ++characters) {
        char32_t cp;
        // A length of 0 means that no sequence could be read here; one byte is then taken by
        // itself, so that the loop moves on.
        std::size_t n = text::Utf8SequenceAt(utf8, i, cp);
        if (n == 0)
            n = 1;
        if (utf8[i] == '\0')
            out += "\\0";
        else
            out.append(utf8, i, n);
        i += n;
    }
    // The ellipsis tells that the field goes on, past either the quoted characters or the bytes
    // the reader kept.
    if (i < utf8.size() || field.Cut())
        out += "…";
    return out + "\"";
}

// Returns the bytes a text is stored as: UTF-8 where that fits; else Windows-1252, where every
// character has a byte there and the window shows those bytes as the same text.
std::optional<std::string> StoredText(std::string_view utf8)
{
    if (utf8.size() <= kMaxTextBytes)
        return std::string(utf8);
    // A letter such as é takes two bytes in UTF-8 and one in Windows-1252, so a text slightly too
    // long may still fit this way. The last comparison turns down bytes that would be shown as
    // some other text.
    std::optional<std::string> bytes = text::Utf8ToWindows1252(utf8);
    if (!bytes || bytes->size() > kMaxTextBytes || text::ShownAsUtf8(*bytes) != utf8)
        return std::nullopt;
    return bytes;
}

// The text must not be longer than kMaxTextBytes, as nothing here checks the copy or the closing
// zero against the field. Row passes only what StoredText gave, which keeps to that bound.
void CopyText(char (&field)[kTextFieldSize], std::string_view text)
{
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
}

// This reads the rows after the header, each checked and, while none failed, kept as a student.
class StudentRows {
public:
    StudentRows(StudentCsvImport& result, bool windows1252) : m_result(result), m_windows1252(windows1252) {}

    // Every problem is counted but only the first kReportedProblems are kept, so badRows can be
    // larger than the list. A refused header and an error of the reader come here too, and so
    // prevent the import as a bad row does.
    void Problem(std::size_t line, std::string reason)
    {
        ++m_result.badRows;
        if (m_result.problems.size() < kReportedProblems)
            m_result.problems.push_back({line, std::move(reason)});
    }

    // The count is the record's number of fields, those the reader did not keep included.
    bool Header(std::span<const csv::Field> fields, std::size_t count)
    {
        const std::optional<Columns> at = ColumnsOf(fields);
        if (!at)
            return false;
        // Row relies on both of these, so it may run only after Header has returned true; the
        // callback in StartParser sees to that by stopping the reader when Header fails.
        m_at = *at;
        m_width = count;
        return true;
    }

    void Row(std::span<const csv::Field> fields, std::size_t count, std::size_t line)
    {
        // A blank line comes as one field without bytes, and is passed over instead of being
        // refused for its number of fields.
        if (count == 1 && fields[0].size == 0)
            return;
        // This test must come before any field is reached through m_at: those indexes were found
        // in a header of m_width fields, and a shorter row could be read past its end.
        if (count != m_width) {
            Problem(line, std::to_string(count) + (count == 1 ? " field" : " fields") + " where the first line has " +
                              std::to_string(m_width));
            return;
        }
        // All faults of a row are joined into one reason, so that the row counts once in badRows
        // however many of its fields are bad.
        std::string reasons;
        const auto refuse = [&reasons](std::string why) { reasons += (reasons.empty() ? "" : "; ") + why; };
        std::array<std::string, kColumns> texts;
        for (const Column c : {kName, kCity, kCountry}) {
            const csv::Field& field = fields[m_at[c]];
            std::string utf8 = m_windows1252 ? text::Windows1252ToUtf8(field.text) : field.text;
            // The text of a cut field is only its beginning, so the length for the message comes
            // from the reader's own count.
            std::size_t size = field.Cut() ? field.size : utf8.size();
            // The apostrophe goes whatever follows it. That keeps a round trip exact, as
            // AppendStudentCsv also guards a text that itself begins with one: 'Tis is written as
            // ''Tis and read back as 'Tis.
            if (!utf8.empty() && utf8.front() == '\'') {
                utf8.erase(0, 1);  // An export put it before a text a spreadsheet would run.
                --size;
            }
            std::optional<std::string> stored = field.Cut() ? std::nullopt : StoredText(utf8);
            if (!stored)
                refuse(std::string(kHeadings[c]) + " has " + std::to_string(size) + " bytes; at most " +
                       std::to_string(kMaxTextBytes) + " fit");
            else if (stored->find('\0') != std::string::npos)
                refuse(std::string(kHeadings[c]) + " holds a zero byte");
            else
                texts[c] = std::move(*stored);
        }
        const csv::Field& ageField = fields[m_at[kAge]];
        // A field that is cut or is not a number becomes -1, which lies outside the range, so that
        // the one test below refuses it as well. The GPA is treated the same way.
        const int age = ageField.Cut() ? -1 : ReadAge(ageField.text).value_or(-1);
        if (age < 0 || age > 100)
            refuse("Age must be a whole number from 0 to 100, not " + Quoted(ageField, m_windows1252));
        const csv::Field& gpaField = fields[m_at[kGpa]];
        const double gpa = gpaField.Cut() ? -1.0 : ReadGpa(gpaField.text).value_or(-1.0);
        if (!(gpa >= 0.0 && gpa <= 5.0))
            refuse("GPA must be a number from 0 to 5, not " + Quoted(gpaField, m_windows1252));
        if (!reasons.empty()) {
            Problem(line, std::move(reasons));
            return;
        }
        if (m_result.badRows > 0)
            return;  // Nothing will be imported, so only the problems count.
        // The record is zeroed because the record array leaves a record made without a value unset.
        StudentRecord& student = m_result.students.emplace_back(StudentRecord{});
        // Each text is known by now to fit and to hold no zero byte, which would end it early in
        // its field.
        CopyText(student.szName, texts[kName]);
        CopyText(student.szCity, texts[kCity]);
        CopyText(student.szCountry, texts[kCountry]);
        student.nAge = age;
        student.dGPA = gpa;
    }

private:
    StudentCsvImport& m_result;
    bool m_windows1252;
    Columns m_at{};
    std::size_t m_width = 0;
};

constexpr const char* kHeaderProblem = "the first line must name the columns Name, Age, City, Country and GPA, each once, "
                                       "separated by commas, semicolons or tabs";

// This takes a file's bytes, piece by piece, through its encoding to the CSV reader and the rows.
class CsvImport {
public:
    CsvImport(StudentCsvImport& result, bool windows1252) : m_result(result), m_windows1252(windows1252) {}

    // Returns false once reading has stopped: at the end of what can be read, or because the
    // text is not UTF-8 after all (NotUtf8()).
    bool Feed(std::string_view bytes)
    {
        if (m_stopped)
            return false;
        if (m_form == Form::Unknown) {
            m_start.append(bytes);
            // The longest byte order mark looked for, that of UTF-8, has three bytes. A file
            // shorter than that has its form settled by Finish.
            if (m_start.size() < 3)
                return true;
            return Begin();
        }
        return Decoded(bytes);
    }

    void Finish()
    {
        if (m_stopped)
            return;
        if (m_form == Form::Unknown && !Begin())
            return;
        if (m_form == Form::Utf16Le || m_form == Form::Utf16Be) {
            // Half a unit or half a surrogate pair left at the end becomes one U+FFFD, whose UTF-8
            // form is these three bytes.
            if (m_oddByte || m_highSurrogate) {
                m_oddByte.reset();
                m_highSurrogate = 0;
                if (!Text("\xEF\xBF\xBD"))
                    return;
            }
        } else if (m_form == Form::Utf8 && !m_check.Finish()) {
            m_notUtf8 = true;
            return;
        }
        // A text with no line end, or an empty one, arrives here without a parser; StartParser
        // must then judge what there is, as no more will come.
        if (!m_parser) {
            if (!StartParser(true))
                return;
        }
        if (!m_parser->Finish())
            ParserStopped();
    }

    bool NotUtf8() const { return m_notUtf8; }

private:
    enum class Form { Unknown, Utf8, Windows1252, Utf16Le, Utf16Be };

    bool Begin()
    {
        std::string_view start = m_start;
        // The second pass drops this mark too, though it reads the rest as Windows-1252: otherwise
        // its three bytes would stick to the first heading, which would then match no column.
        if (start.starts_with("\xEF\xBB\xBF")) {
            m_form = m_windows1252 ? Form::Windows1252 : Form::Utf8;
            start.remove_prefix(3);
        } else if (start.starts_with("\xFF\xFE")) {
            // With a UTF-16 mark m_notUtf8 stays false, so one pass is enough; broken units become
            // U+FFFD instead.
            m_form = Form::Utf16Le;
            start.remove_prefix(2);
        } else if (start.starts_with("\xFE\xFF")) {
            m_form = Form::Utf16Be;
            start.remove_prefix(2);
        } else {
            m_form = m_windows1252 ? Form::Windows1252 : Form::Utf8;
        }
        // The view start points into m_start, so the rest is copied before m_start is cleared.
        const std::string rest(start);
        m_start.clear();
        m_start.shrink_to_fit();
        return Decoded(rest);
    }

    bool Decoded(std::string_view bytes)
    {
        switch (m_form) {
        case Form::Utf8:
            if (!m_check.Feed(bytes)) {
                m_notUtf8 = true;
                return Stop();
            }
            return Text(bytes);
        case Form::Windows1252: return Text(bytes);  // Its fields are made UTF-8 one by one.
        case Form::Utf16Le:
        case Form::Utf16Be: return Text(FromUtf16(bytes));
        case Form::Unknown: break;
        }
        return false;
    }

    // Turns UTF-16 into UTF-8 and carries over what the end of a piece splits: m_oddByte is half a
    // unit, m_highSurrogate the first half of a pair. With D83D ending one piece and DE00 starting
    // the next, the second call gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    std::string FromUtf16(std::string_view bytes)
    {
        std::string out;
        // A unit of two bytes makes at most three bytes of UTF-8, hence the half added.
        out.reserve(bytes.size() + bytes.size() / 2);
        std::size_t i = 0;
        const auto unit = [&](unsigned char a, unsigned char b) {
            const char16_t u =
                m_form == Form::Utf16Le ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
            if (m_highSurrogate) {
                const char16_t high = m_highSurrogate;
                // The kept half is cleared before u is looked at. When u does not complete the
                // pair, the half becomes U+FFFD and u is then judged by itself, so it may begin a
                // pair of its own.
                m_highSurrogate = 0;
                if (u >= 0xDC00 && u <= 0xDFFF) {
                    text::AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (u - 0xDC00));
                    return;
                }
                text::AppendUtf8(out, 0xFFFD);
            }
            if (u >= 0xD800 && u <= 0xDBFF)
                m_highSurrogate = u;
            else if (u >= 0xDC00 && u <= 0xDFFF)
                text::AppendUtf8(out, 0xFFFD);
            else
                text::AppendUtf8(out, u);
        };
        if (m_oddByte && !bytes.empty()) {
            unit(*m_oddByte, static_cast<unsigned char>(bytes[0]));
            m_oddByte.reset();
            i = 1;
        }
        for (; i + 1 < bytes.size(); i += 2)
            unit(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]));
        if (i < bytes.size())
            m_oddByte = static_cast<unsigned char>(bytes[i]);
        return out;
    }

    // Reads UTF-8 text, or Windows-1252 (whose separators, quotes and line ends are the same bytes).
    bool Text(std::string_view text)
    {
        // Until there is a parser, text gathers in m_prefix and StartParser tries again with each
        // piece; once it succeeds, it feeds the gathered text itself.
        if (m_parser)
            return m_parser->Feed(text) || ParserStopped();
        m_prefix.append(text);
        return StartParser(false);
    }

    bool ParserStopped()
    {
        // The error is empty when the callback ended the reading because of a bad header, and that
        // problem has been reported already.
        if (!m_parser->Error().empty())
            m_rows.Problem(m_parser->ErrorLine(), m_parser->Error());
        return Stop();
    }

    bool Stop()
    {
        m_stopped = true;
        return false;
    }

    // The separator is the one a first line "sep=;" names, or the one whose reading of the
    // first record names all the columns. It returns true once the reader runs (or needs more
    // text).
    bool StartParser(bool atEnd)
    {
        std::string_view text = m_prefix;
        if (!atEnd && text.find_first_of("\r\n") == std::string_view::npos && text.size() < kLongestHeader)
            return true;  // There is not a whole first line yet.
        char separator = '\0';
        // The separator must stand alone on its line: "sep=;" counts, while "sep=;x" is read as an
        // ordinary first record. A text of just five characters gets here only at the end, as the
        // test above waits for a line end before that.
        if (text.size() >= 5 && text.starts_with("sep=") && text[4] != '"' && text[4] != '\r' && text[4] != '\n' &&
            (text.size() == 5 || text[5] == '\r' || text[5] == '\n')) {
            separator = text[4];
            m_skipFirst = true;
        } else {
            bool whole = false;
            // Each candidate gets a reader of its own, whose callback returns false so that it
            // stops after one record. "Name;Age;City;Country;GPA" is a single field when split at
            // commas but names all five columns at semicolons, so the semicolon is taken.
            for (const char candidate : {',', ';', '\t'}) {
                bool named = false;
                csv::Parser first(
                    candidate,
                    [&](std::span<const csv::Field> fields, std::size_t) {
                        whole = true;
                        named = ColumnsOf(fields).has_value();
                        return false;
                    },
                    kKeptBytes);
                first.Feed(text);
                if (atEnd)
                    first.Finish();
                if (named) {
                    separator = candidate;
                    break;
                }
            }
            // A quoted heading may contain a line end, so having a whole line does not mean having
            // a whole record; more text is awaited until a record has been seen.
            if (!whole && !atEnd && text.size() < kLongestHeader)
                return true;
            if (separator == '\0') {
                m_rows.Problem(1, kHeaderProblem);
                return Stop();
            }
        }
        // The callback holds this and reads m_parser, so the object must stay where it is from
        // here on. The callback first runs in the Feed below, when m_parser is already set.
        m_parser.emplace(
            separator,
            [this](std::span<const csv::Field> fields, std::size_t line) {
                if (m_skipFirst) {
                    m_skipFirst = false;
                    return true;
                }
                if (!m_headerRead) {
                    m_headerRead = true;
                    if (!m_rows.Header(fields, m_parser->FieldsInRecord())) {
                        m_rows.Problem(line, kHeaderProblem);
                        return false;
                    }
                    return true;
                }
                m_rows.Row(fields, m_parser->FieldsInRecord(), line);
                return true;
            },
            kKeptBytes);
        // The new parser has seen nothing yet, as the candidates read with parsers of their own,
        // so it gets the gathered text from its first byte, header included.
        const std::string prefix = std::move(m_prefix);
        m_prefix = {};
        return m_parser->Feed(prefix) || ParserStopped();
    }

    StudentCsvImport& m_result;
    bool m_windows1252;
    // This is initialized from the two members above, so it must stay declared after them.
    StudentRows m_rows{m_result, m_windows1252};
    Form m_form = Form::Unknown;
    std::string m_start;   // The first bytes wait here until a byte order mark can be told.
    std::string m_prefix;  // The first text waits here until the separator can be told.
    text::Utf8Check m_check;
    std::optional<unsigned char> m_oddByte;
    char16_t m_highSurrogate = 0;
    std::optional<csv::Parser> m_parser;
    bool m_skipFirst = false;
    bool m_headerRead = false;
    bool m_notUtf8 = false;
    bool m_stopped = false;
};

// Reads the text given piece by piece by read(offset, piece) (which gives fewer bytes only
// at the end), first as UTF-8 and, when it is not, again as Windows-1252.
template <class Read> StudentCsvImport ReadPieces(std::uint64_t size, Read read, const CsvProgress& progress)
{
    StudentCsvImport result;
    std::string piece;
    std::uint64_t firstPass = 0;
    double shown = 0;
    for (const bool windows1252 : {false, true}) {
        // The second pass starts from an empty result, so that rows and problems of the first are
        // not counted twice.
        result = {};
        result.readAsWindows1252 = windows1252;
        CsvImport import(result, windows1252);
        std::uint64_t at = 0;
        bool reading = true;
        while (reading && at < size) {
            // Say a 10 MiB file proves not to be UTF-8 in its last piece: the first pass has shown
            // 0.9, and the second would begin at (10 + 1) / (10 + 10) = 0.55, so 0.9 is kept until
            // 19 / 20 exceeds it.
            if (at > 0 && progress) {
                // Progress goes by bytes from the start, the first pass included, and never backwards.
                shown = std::max(shown, static_cast<double>(firstPass + at) / static_cast<double>(firstPass + size));
                if (!progress(shown)) {
                    result = {};
                    result.cancelled = true;
                    return result;
                }
            }
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - at));
            if (!read(at, want, piece))
                return result;  // The failure is told in result.unreadable.
            at += piece.size();
            reading = import.Feed(piece) && piece.size() == want;
        }
        if (reading)
            import.Finish();
        if (!import.NotUtf8())
            break;
        firstPass = at;
    }
    // Students kept before the first bad row go as well, so the result holds either all of them or
    // none.
    if (result.badRows > 0)
        result.students = {};
    return result;
}

std::string NotEnoughMemory(const std::string& what)
{
    return "there was not enough memory to read " + what;
}

std::string SystemFailure(const std::string& operation, const char* call, int error)
{
    StoreFailure failure;
    Fail(failure, operation, call, error);
    return "could not " + failure.operation + " (" + failure.reason + ")";
}

}  // namespace

void AppendStudentCsvHeader(std::string& out)
{
    csv::AppendRecord(out, {kHeadings.begin(), kHeadings.end()});
}

void AppendStudentCsv(std::string& out, const StudentRecord& student)
{
    // A spreadsheet may run a text that begins with one of these characters as a formula, so "=A1"
    // is written as "'=A1". The apostrophe itself is in the set because the import takes one
    // leading apostrophe off.
    const auto guarded = [](std::string_view bytes) {
        std::string text = text::ShownAsUtf8(bytes);
        if (!text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos)
            text.insert(0, 1, '\'');
        return text;
    };
    const std::string name = guarded(FieldText(student.szName));
    const std::string city = guarded(FieldText(student.szCity));
    const std::string country = guarded(FieldText(student.szCountry));
    // An int needs at most 11 characters and the shortest form of a double at most 24, so neither
    // to_chars call can run out of room.
    char ageText[16];
    char gpaText[32];
    const auto ageEnd = std::to_chars(ageText, ageText + sizeof ageText, student.nAge).ptr;
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // so an export loses nothing of the GPA.
    const auto gpaEnd = std::to_chars(gpaText, gpaText + sizeof gpaText, student.dGPA).ptr;
    csv::AppendRecord(out, {name, std::string_view(ageText, static_cast<std::size_t>(ageEnd - ageText)), city, country,
                            std::string_view(gpaText, static_cast<std::size_t>(gpaEnd - gpaText))});
}

StudentCsvImport ReadStudentCsv(std::string_view text, const CsvProgress& progress)
{
    try {
        return ReadPieces(
            text.size(),
            [text](std::uint64_t at, std::size_t want, std::string& piece) {
                piece.assign(text.substr(static_cast<std::size_t>(at), want));
                return true;
            },
            progress);
    } catch (const std::bad_alloc&) {
        StudentCsvImport result;
        result.unreadable = NotEnoughMemory("the file");
        return result;
    }
}

StudentCsvImport ReadStudentCsvFile(const std::string& path, const CsvProgress& progress)
{
    StudentCsvImport result;
    try {
        // Without O_NONBLOCK, opening a FIFO would wait for a writer.
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (!fd.valid()) {
            result.unreadable = SystemFailure("open " + path, "open", errno);
            return result;
        }
        struct stat st;
        // The open descriptor is asked, not the path, so that the checks below hold for the very
        // file that is read even if the path is given to another one meanwhile.
        if (::fstat(fd.get(), &st) != 0) {
            result.unreadable = SystemFailure("read " + path, "fstat", errno);
            return result;
        }
        if (!S_ISREG(st.st_mode)) {
            result.unreadable = "\"" + path + "\" is not a regular file";
            return result;
        }
        const auto size = static_cast<std::uint64_t>(st.st_size);
        if (size > kLargestCsvFile) {
            result.unreadable = "\"" + path + "\" is larger than 4 GiB, the most an import reads";
            return result;
        }
        std::string failure;
        result = ReadPieces(
            size,
            [&](std::uint64_t at, std::size_t want, std::string& piece) {
                piece.resize(want);
                std::size_t have = 0;
                // One pread may give less than was asked for before the end of the file, while
                // ReadPieces takes a short piece for the end, so the piece is filled in a loop.
                while (have < want) {
                    const ssize_t n = ::pread(fd.get(), piece.data() + have, want - have, static_cast<off_t>(at + have));
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n < 0) {
                        failure = SystemFailure("read " + path, "pread", errno);
                        return false;
                    }
                    if (n == 0)
                        break;  // The file has shrunk since.
                    have += static_cast<std::size_t>(n);
                }
                piece.resize(have);
                return true;
            },
            progress);
        // After a failed read ReadPieces returns what it had gathered so far; that is dropped, so
        // that the caller gets the failure alone.
        if (!failure.empty()) {
            result = {};
            result.unreadable = failure;
        }
    } catch (const std::bad_alloc&) {
        result = {};
        result.unreadable = NotEnoughMemory("\"" + path + "\"");
    }
    return result;
}

namespace {

// Returns the file a path names, its last link followed, and a missing file by its folder's real path.
std::string RealPathOf(const std::string& path)
{
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string out(real);
        std::free(real);
        return out;
    }
    // realpath fails for a file that does not exist, so its folder is resolved instead and the
    // name put back behind it.
    char* folder = ::realpath(DirectoryOf(path).c_str(), nullptr);
    if (!folder)
        return path;
    std::string out = std::string(folder) + "/" + BaseNameOf(path);
    std::free(folder);
    return out;
}

}  // namespace

bool IsRosterOwnFile(const RosterPlace& place, const std::string& path)
{
    if (place.file.empty())
        return false;
    const std::string dir = DirectoryOf(place.file);
    const std::string base = BaseNameOf(place.file);
    const std::string own[] = {place.file, place.lockFile, dir + "/" + AppendNote::NameFor(base),
                               dir + "/" + EditJournal::NameFor(base), place.file + ".socket"};
    // Real paths are compared so that another spelling, or a way through a link, is still
    // recognized, even for a file that does not exist yet, such as the socket.
    const std::string target = RealPathOf(path);
    struct stat targetStat;
    // Hard links to one file have different real paths, so the loop also compares device and
    // inode, which needs the target to exist.
    const bool targetExists = ::stat(path.c_str(), &targetStat) == 0;
    for (const std::string& file : own) {
        if (file.empty())
            continue;
        if (RealPathOf(file) == target)
            return true;
        struct stat st;
        if (targetExists && ::stat(file.c_str(), &st) == 0 && st.st_dev == targetStat.st_dev && st.st_ino == targetStat.st_ino)
            return true;  // The file is another name of the target.
    }
    return false;
}

namespace {

// Writes the file as ReplaceFileWith does, from the pieces next() gives (false once it gave them all).
bool ReplaceFileWithPieces(const std::string& path, const std::function<bool(std::string& piece)>& next, StoreFailure& failure)
{
    const std::string dir = DirectoryOf(path);
    struct stat old;
    // A link is not followed: a new file takes its place. A failed look gives a new file.
    const bool exists = ::lstat(path.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return Fail(failure, "write " + path, "", EISDIR);
    // A link passes this test because the rename replaces the link itself; a device, a FIFO or a
    // socket is refused.
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        failure = {"write " + path, "it is not a regular file"};
        return false;
    }
    // The new file is made in the same folder because rename cannot cross file systems. mkostemp
    // writes the name it chose over the X's, so temporary then names the file for unlink and
    // rename.
    std::string temporary = dir + "/." + BaseNameOf(path) + ".XXXXXX";
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));  // The call mkostemp makes it mode 0600.
    if (!fd.valid())
        return Fail(failure, "create a new file in " + dir, "mkostemp", errno);
    // The error is taken as an argument, and so read before unlink, which may change errno.
    const auto abandon = [&](const char* call, int error) {
        ::unlink(temporary.c_str());
        return Fail(failure, "write " + path, call, error);
    };
    // A file that replaces a regular one takes over its permission bits; the mask leaves out the
    // bits for the file type. In the other cases the mode stays as mkostemp made it.
    if (exists && S_ISREG(old.st_mode) && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
        return abandon("fchmod", errno);
    try {
        std::string piece;
        for (bool more = true; more;) {
            piece.clear();
            // The last piece comes together with false, so it is written before the loop ends.
            more = next(piece);
            if (!WriteAll(fd.get(), piece.data(), piece.size()))
                return abandon("write", errno);
        }
    } catch (const std::bad_alloc&) {
        ::unlink(temporary.c_str());
        failure = {"write " + path, "there was not enough memory"};
        return false;
    }
    // The content must reach the disk before the rename: otherwise a crash could leave the path
    // naming a file whose data was never written.
    if (::fsync(fd.get()) != 0)
        return abandon("fsync", errno);
    if (!fd.Close())
        return abandon("close", errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return abandon("rename", errno);
    // The rename has happened by now, so there is no temporary file left to remove. A failure here
    // means that the new name may not outlast a crash, not that the old file is still in place.
    if (!SyncDirectory(dir))
        return Fail(failure, "write " + path + " to disk", "fsync", errno);
    return true;
}

}  // namespace

bool ReplaceFileWith(const std::string& path, std::string_view text, StoreFailure& failure)
{
    return ReplaceFileWithPieces(
        path,
        [text](std::string& piece) {
            piece.assign(text);
            return false;
        },
        failure);
}

bool ReplaceFileWithStudents(const std::string& path, std::size_t count,
                             const std::function<const StudentRecord&(std::size_t)>& student, StoreFailure& failure)
{
    std::size_t next = 0;
    return ReplaceFileWithPieces(
        path,
        [&](std::string& piece) {
            // This holds for the first call only, as each call that returns true has taken at
            // least one student. With a count of 0 the file gets the header alone.
            if (next == 0)
                AppendStudentCsvHeader(piece);
            while (next < count && piece.size() < kPiece)
                AppendStudentCsv(piece, student(next++));
            return next < count;
        },
        failure);
}
