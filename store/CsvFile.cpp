/*
 * Writes CSV records and parses them back with a state machine that can stop at any byte and go on
 * with the next piece. Feed moves between the states and gathers field text through NewField and
 * Keep; Delimit closes a field, and EndRecord hands the record to the callback. Finish must be
 * called after the last piece, because only it can tell a record without a line end from an
 * unclosed quote. Once m_stopped is set, by an error or by the callback, no more is read.
 */
#include "CsvFile.h"

#include <algorithm>
#include <utility>

namespace csv {

void AppendField(std::string& out, std::string_view field, char separator)
{
    const bool quoted = field.find_first_of(std::string_view{"\"\r\n", 3}) != std::string_view::npos ||
                        field.find(separator) != std::string_view::npos ||
                        (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quoted) {
        out.append(field);
        return;
    }
    out.push_back('"');
    // Inner quotes are doubled, so a"b is written as "a""b".
    for (const char c : field) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendRecord(std::string& out, const std::vector<std::string_view>& fields, char separator)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.push_back(separator);
        AppendField(out, fields[i], separator);
    }
    out.append("\r\n");
}

Parser::Parser(char separator, Record record, std::size_t keptBytes)
    : m_separator(separator), m_record(std::move(record)), m_keptBytes(keptBytes)
{
}

bool Parser::Fail(std::size_t line, std::string why)
{
    m_error = std::move(why);
    m_errorLine = line;
    m_stopped = true;
    return false;
}

// The slots of m_fields are used again for each record, so the old text is cleared here. m_field
// is set anew for every field, since emplace_back may move the vector's elements.
Field& Parser::NewField()
{
    // Beyond the fields kept, each field is read into one more that nobody is told of.
    const std::size_t slot = std::min(m_count, kKeptFields);
    if (slot == m_fields.size())
        m_fields.emplace_back();
    // The count goes on past the kept fields: with 5000 fields, numbers 4097 to 5000 share slot
    // 4096 and FieldsInRecord() still gives 5000.
    ++m_count;
    Field& f = *(m_field = &m_fields[slot]);
    f.text.clear();
    f.size = 0;
    f.quoted = false;
    return f;
}

void Parser::Keep(const char* from, std::size_t count)
{
    Field& f = *m_field;
    // The size counts bytes that are not kept too, which is how Cut() knows: with m_keptBytes 4,
    // abcdef leaves the text abcd and size 6.
    f.size += count;
    if (f.text.size() < m_keptBytes)
        f.text.append(from, std::min(count, m_keptBytes - f.text.size()));
}

bool Parser::EndRecord()
{
    m_recordOpen = false;
    m_state = State::FieldStart;
    // The span points into m_fields, which the next record overwrites, so the callback must copy
    // what it wants to keep.
    if (!m_record(std::span<const Field>(m_fields.data(), std::min(m_count, kKeptFields)), m_recordLine))
        m_stopped = true;
    return !m_stopped;
}

// Ends a field at c, which is a separator, or a line end that ends the record too.
bool Parser::Delimit(char c)
{
    if (c == m_separator) {
        m_state = State::FieldStart;
        return true;
    }
    // A CR counts the line at once. The LF of a CRLF is dropped later in FieldStart without
    // counting, even if it comes in the next piece.
    ++m_line;
    m_skipLf = c == '\r';
    return EndRecord();
}

bool Parser::Feed(std::string_view piece)
{
    const char* p = piece.data();
    const char* const end = p + piece.size();
    const char separator = m_separator;
    while (p < end && !m_stopped) {
        switch (m_state) {
        case State::FieldStart: {
            if (m_skipLf) {
                m_skipLf = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            if (!m_recordOpen) {
                m_recordOpen = true;
                m_recordLine = m_line;
                m_count = 0;
            }
            // An unquoted field's first byte is not consumed here. In a,,b the second comma is
            // thus seen by Unquoted, which keeps nothing and ends an empty field.
            Field& f = NewField();
            if (*p == '"') {
                f.quoted = true;
                m_quoteLine = m_line;
                m_crInQuotes = false;
                m_state = State::Quoted;
                ++p;
            } else {
                m_state = State::Unquoted;
            }
            break;
        }
        case State::Unquoted: {
            const char* q = p;
            while (q < end && *q != separator && *q != '\n' && *q != '\r')
                ++q;
            Keep(p, static_cast<std::size_t>(q - p));
            p = q;
            // At the end of the piece the field stays open, and the next Feed adds to it.
            if (p < end)
                Delimit(*p++);
            break;
        }
        case State::Quoted: {
            const char* q = p;
            while (q < end && *q != '"' && *q != '\n' && *q != '\r')
                ++q;
            if (q > p) {
                Keep(p, static_cast<std::size_t>(q - p));
                m_crInQuotes = false;
            }
            p = q;
            if (p == end)
                break;
            const char c = *p++;
            if (c == '"') {
                m_state = State::QuoteSeen;
                break;
            }
            // Inside quotes CRLF is one line but both bytes are kept: the CR counts, and the LF
            // after it finds m_crInQuotes set and does not.
            if (c == '\r' || !m_crInQuotes)
                ++m_line;
            m_crInQuotes = c == '\r';
            Keep(&c, 1);
            break;
        }
        case State::QuoteSeen:
            // A quote may close the field or be the first of a doubled pair, and its successor may
            // lie in the next piece, so the decision has a state of its own.
            if (*p == '"') {
                Keep(p++, 1);
                m_crInQuotes = false;
                m_state = State::Quoted;
            } else if (*p == separator || *p == '\n' || *p == '\r') {
                Delimit(*p++);
            } else {
                return Fail(m_line, "a quoted field goes on after its closing quote");
            }
            break;
        }
    }
    return !m_stopped;
}

bool Parser::Finish()
{
    if (m_stopped)
        return false;
    switch (m_state) {
    case State::Quoted: return Fail(m_quoteLine, "a quoted field is not closed");
    case State::Unquoted:
    case State::QuoteSeen: return EndRecord();
    case State::FieldStart:
        // No record is open after a final line end or in an empty text, so neither yields an extra
        // empty record.
        if (!m_recordOpen)
            return true;
        NewField();  // An empty field follows a last separator.
        return EndRecord();
    }
    return true;
}

}  // namespace csv
