/*
 * Feeds text to the CSV parser and writer and compares the outcome with expected records, errors
 * and line numbers. ReadAll collects what the parser's callback is given into plain vectors of
 * strings. AnswerJson brings the suite's JSON answers into the same shape, header row first, so
 * that one comparison covers both. The writer is checked against exact text, and then by reading
 * its output back through ReadAll.
 */
#include "CsvFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using Records = std::vector<std::vector<std::string>>;

// The pointers are optional and filled only when given. `lines` gets one entry per record, in step
// with the returned records.
Records ReadAll(std::string_view text, char separator = ',', std::string* error = nullptr, std::size_t* line = nullptr,
                std::vector<std::size_t>* lines = nullptr)
{
    Records records;
    csv::Parser parser(separator, [&](std::span<const csv::Field> fields, std::size_t at) {
        std::vector<std::string>& record = records.emplace_back();
        for (const csv::Field& f : fields)
            record.push_back(f.text);
        if (lines)
            lines->push_back(at);
        return true;
    });
    // The text comes in pieces of every size, as a file comes.
    for (std::size_t at = 0, step = 1; at < text.size(); at += step, step = step % 7 + 1)
        parser.Feed(text.substr(at, step));
    // Only Finish can tell the parser that the text is over. A last record without a line break,
    // such as 1,2 in "a,b\r\n1,2", and a quote left open both depend on it, so the error is read
    // afterwards.
    parser.Finish();
    if (error)
        *error = parser.Error();
    if (line)
        *line = parser.ErrorLine();
    return records;
}

// A file that cannot be opened gives an empty string, not an error, so the suite's test asserts
// that its CSV text is not empty.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// This reads just the JSON the suite's answers use: an array of objects (or one object) of strings.
class AnswerJson {
public:
    explicit AnswerJson(std::string text) : m_text(std::move(text)) {}

    // Returns the header (the first object's keys) and then each object's values.
    Records Rows()
    {
        Records rows;
        Space();
        // A bare object is read like an array of one: the loop below then stops after its first
        // round.
        const bool many = Peek() == '[';
        if (many)
            ++m_at;
        for (;;) {
            Space();
            if (Peek() == ']')
                break;
            std::vector<std::string> keys, values;
            Expect('{');
            for (;;) {
                Space();
                if (Peek() == '}')
                    break;
                keys.push_back(String());
                Space();
                Expect(':');
                Space();
                values.push_back(String());
                Space();
                if (Peek() == ',')
                    ++m_at;
            }
            Expect('}');
            // Only the first object's keys are kept, so later objects must list theirs in the same
            // order. [{"a":"1"},{"a":"2"}] gives the rows {"a"}, {"1"}, {"2"}, and an empty array
            // gives none.
            if (rows.empty())
                rows.push_back(keys);
            rows.push_back(values);
            Space();
            if (!many)
                break;
            if (Peek() == ',')
                ++m_at;
        }
        return rows;
    }

private:
    // Past the end this gives '\0', which matches none of the characters the callers look for, so
    // they need no bounds check.
    char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    void Space()
    {
        while (m_at < m_text.size() && std::string_view(" \t\r\n").find(m_text[m_at]) != std::string_view::npos)
            ++m_at;
    }
    // ASSERT_EQ needs a function returning void and leaves only this one: after a mismatch m_at
    // stays put and Rows carries on. String returns a value, so it uses EXPECT_EQ.
    void Expect(char c)
    {
        ASSERT_EQ(Peek(), c) << "at " << m_at;
        ++m_at;
    }
    std::string String()
    {
        std::string out;
        EXPECT_EQ(Peek(), '"');
        ++m_at;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            char c = m_text[m_at++];
            // After a backslash, n, r and t become control characters; any other character stands
            // for itself, which covers \" and \\.
            if (c == '\\') {
                c = m_text[m_at++];
                c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
            }
            out.push_back(c);
        }
        ++m_at;
        return out;
    }

    std::string m_text;
    std::size_t m_at = 0;
};

// The parameter is the name shared by a pair of files, csvs/NAME.csv and json/NAME.json.
class Spectrum : public testing::TestWithParam<std::string> {};

TEST_P(Spectrum, ReadsAsTheSuiteAnswers)
{
    const std::filesystem::path dir = QUILLMERE_CSV_CASES_DIR;
    const std::string csvText = FileText(dir / "csvs" / (GetParam() + ".csv"));
    ASSERT_FALSE(csvText.empty());
    Records expected = AnswerJson(FileText(dir / "json" / (GetParam() + ".json"))).Rows();
    // Row 0 is the header, so [1][0] is the first field of the first data record.
    if (GetParam() == "location_coordinates")
        expected[1][0] = "2095257564";  // The suite's answer is wrong here (see csv-cases/README.md).
    std::string error;
    EXPECT_EQ(ReadAll(csvText, ',', &error), expected);
    EXPECT_EQ(error, "");
}

INSTANTIATE_TEST_SUITE_P(CsvSpectrum, Spectrum,
                         testing::Values("comma_in_quotes", "empty", "empty_crlf", "escaped_quotes", "json",
                                         "location_coordinates", "newlines", "newlines_crlf", "quotes_and_newlines", "simple",
                                         "simple_crlf", "utf8"));

TEST(CsvReader, EdgesOfRecordsAndFields)
{
    // A final line break starts no further record, but an empty line is a record of one empty
    // field. A quote opens a quoted field only at the field's start. Breaks inside quotes are kept
    // as they came. ReadAll's pieces of 1, 2, 3 and 4 bytes split the \r\n inside "line\r\nbreak",
    // so the parser must remember the \r from one Feed to the next.
    const struct {
        std::string_view text;
        char separator;
        Records records;
    } cases[] = {
        {"", ',', {}},
        {"a,b\r\n1,2", ',', {{"a", "b"}, {"1", "2"}}},
        {"a,b,\n,,", ',', {{"a", "b", ""}, {"", "", ""}}},
        {"a\n\nb\n", ',', {{"a"}, {""}, {"b"}}},
        {"a;\"x;y\";\"3,5\"\r\n", ';', {{"a", "x;y", "3,5"}}},
        {"a\t\"x\ty\"\tb\n", '\t', {{"a", "x\ty", "b"}}},
        {"a,b\"c\"", ',', {{"a", "b\"c\""}}},
        {"\"\"\"\",\"\"", ',', {{"\"", ""}}},
        {"a\rb,c\r", ',', {{"a"}, {"b", "c"}}},  // Old Macs ended lines like this.
        {"a\r\rb\r\n", ',', {{"a"}, {""}, {"b"}}},
        {"\"line\r\nbreak\"\r\nx", ',', {{"line\r\nbreak"}, {"x"}}},
        {"\"cr\ronly\"\rx", ',', {{"cr\ronly"}, {"x"}}},
        {"\"a\"\r", ',', {{"a"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(c.text, c.separator), c.records) << c.text;
}

TEST(CsvReader, LinesCountTheBreaksInsideQuotes)
{
    std::vector<std::size_t> lines;
    const Records records = ReadAll("h\n\"a\nb\r\nc\"\nnext\rlast\r\n", ',', nullptr, nullptr, &lines);
    EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 5, 6}));
    EXPECT_EQ(records.back(), std::vector<std::string>{"last"});
}

TEST(CsvReader, KeepsThePartOfALongFieldItIsAskedTo)
{
    std::vector<csv::Field> seen;
    // The last argument limits the text kept of each field, while `size` still counts the whole
    // field after unquoting: "ab""cdef" is ab"cdef, 7 characters, of which ab"c is kept.
    csv::Parser parser(
        ',',
        [&](std::span<const csv::Field> fields, std::size_t) {
            seen.assign(fields.begin(), fields.end());
            return true;
        },
        4);
    parser.Feed("abcdefgh,\"ab\"\"cdef\",ab\n");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "abcd");
    EXPECT_EQ(seen[0].size, 8u);
    EXPECT_TRUE(seen[0].Cut());
    EXPECT_EQ(seen[1].text, "ab\"c");
    EXPECT_EQ(seen[1].size, 7u);
    EXPECT_TRUE(seen[1].quoted);
    EXPECT_FALSE(seen[2].Cut());
}

TEST(CsvReader, ARecordOfMillionsOfFieldsKeepsOnlyItsFirst)
{
    std::size_t told = 0, counted = 0;
    // The span holds at most kKeptFields fields, so the true number has to come from
    // FieldsInRecord: 3,000,000 commas separate 3,000,001 fields.
    csv::Parser parser(',', [&](std::span<const csv::Field> fields, std::size_t) {
        told = fields.size();
        counted = parser.FieldsInRecord();
        return true;
    });
    parser.Feed(std::string(3'000'000, ','));
    parser.Finish();
    EXPECT_EQ(told, csv::Parser::kKeptFields);
    EXPECT_EQ(counted, 3'000'001u);
}

TEST(CsvReader, MalformedQuotesStopWithTheirLine)
{
    const struct {
        std::string_view text;
        std::size_t line;
    } cases[] = {
        {"a,b\n1,\"open\n2,3\n", 2},
        {"a,b\n\n1,\"x\"y\n", 3},
    };
    for (const auto& c : cases) {
        std::string error;
        std::size_t line = 0;
        ReadAll(c.text, ',', &error, &line);
        EXPECT_NE(error, "") << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt)
{
    std::string out;
    csv::AppendRecord(out, {"plain", "a,b", "say \"hi\"", "two\nlines", " lead", "", "semi;colon"});
    EXPECT_EQ(out, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\" lead\",,semi;colon\r\n");
    // AppendRecord adds to what the string already holds. The same two fields then swap roles, as
    // only the separator in use calls for quotes.
    out.clear();
    csv::AppendRecord(out, {"semi;colon", "a,b"}, ';');
    EXPECT_EQ(out, "\"semi;colon\";a,b\r\n");
}

TEST(CsvWriter, WhatItWritesReadsBack)
{
    const std::vector<std::string> fields{"", "\"", "\"\"", ",", "\r\n", "\r", "\n", " x ", "ä,\"ö\"\nü", "end"};
    for (const char separator : {',', ';'}) {
        std::string out;
        // The views point into `fields`, which must outlive them. Two records are written in a row
        // to show that the first one's end is found even after fields full of quotes and breaks.
        std::vector<std::string_view> views(fields.begin(), fields.end());
        csv::AppendRecord(out, views, separator);
        csv::AppendRecord(out, views, separator);
        EXPECT_EQ(ReadAll(out, separator), (Records{fields, fields}));
    }
}

}  // namespace
