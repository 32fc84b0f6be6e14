// The parser reads comma-separated values as RFC 4180 writes them, and as spreadsheets write them
// in locales with a decimal comma (semicolons between the fields) or as "text" (tabs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace csv {

// Appends one field, quoted when it holds the separator, a quote, CR or LF, or begins or
// ends with a space (which some readers would trim).
void AppendField(std::string& out, std::string_view field, char separator = ',');
// Appends the fields of one record and its CRLF.
void AppendRecord(std::string& out, const std::vector<std::string_view>& fields, char separator = ',');

struct Field {
    std::string text;      // The field's text goes here, or as much of it as the reader keeps.
    std::size_t size = 0;  // The whole field takes this many bytes.
    bool quoted = false;
    bool Cut() const { return size > text.size(); }
};

// Reads records from text that comes in pieces, so that a file of any size takes no more memory
// than what is kept of each field, for the first kKeptFields fields of a record. Records end at LF,
// CRLF or CR outside quotes (a last record need not end); a quoted field holds anything, ""
// standing for one quote. A quote inside an unquoted field is taken as it stands. Anything but a
// separator or the record's end after a closing quote is an error, and so is a quote left open at
// the end.
class Parser {
public:
    // The parser calls it with each record (an empty line is one empty field; of a longer record,
    // its first kKeptFields) and the line it began on, counting from 1; returning false stops the
    // reading.
    using Record = std::function<bool(std::span<const Field> fields, std::size_t line)>;
    Parser(char separator, Record record, std::size_t keptBytes = SIZE_MAX);

    // Reads the next piece of the text; it returns false once reading has stopped.
    bool Feed(std::string_view piece);
    // Ends the text: it tells its last record, or the error of a quote left open.
    bool Finish();

    // While a record is told, this is how many fields it has, those not kept included.
    std::size_t FieldsInRecord() const { return m_count; }
    static constexpr std::size_t kKeptFields = 4096;

    // Error() stays empty unless reading stopped at an error; ErrorLine() is the line it was found on.
    const std::string& Error() const { return m_error; }
    std::size_t ErrorLine() const { return m_errorLine; }

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteSeen };

    Field& NewField();
    void Keep(const char* from, std::size_t count);
    bool EndRecord();
    bool Delimit(char c);
    bool Fail(std::size_t line, std::string why);

    char m_separator;
    Record m_record;
    std::size_t m_keptBytes;
    State m_state = State::FieldStart;
    bool m_recordOpen = false;
    bool m_skipLf = false;      // A CR ended the last record, so a LF right after it belongs to it.
    bool m_crInQuotes = false;  // The quoted field's last byte was a CR.
    bool m_stopped = false;
    std::vector<Field> m_fields;
    std::size_t m_count = 0;   // The record being read has this many fields so far.
    Field* m_field = nullptr;  // The reader fills this field now.
    std::size_t m_line = 1;
    std::size_t m_recordLine = 1;
    std::size_t m_quoteLine = 1;
    std::string m_error;
    std::size_t m_errorLine = 0;
};

}  // namespace csv
