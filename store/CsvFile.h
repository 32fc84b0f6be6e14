// Comma-separated values as RFC 4180 writes them, and as spreadsheets write them in locales
// with a decimal comma (semicolons between the fields).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace csv {

// Appends one field, quoted when it holds the separator, a quote, CR or LF, or begins or
// ends with a space (which some readers would trim).
void AppendField(std::string& out, std::string_view field, char separator = ',');
// Appends the fields of one record and its CRLF.
void AppendRecord(std::string& out, const std::vector<std::string_view>& fields, char separator = ',');

// Reads records one by one from text held by the caller. A UTF-8 byte order mark at the start
// is skipped. Records end at LF or CRLF outside quotes (a last record need not end); a quoted
// field holds anything, "" standing for one quote. A quote inside an unquoted field is taken
// as it stands; anything but a separator or the record's end after a closing quote, and a
// quote left open at the end, are errors.
class Reader {
public:
    Reader(std::string_view text, char separator);

    // The next record's fields (an empty line is one empty field); false at the end of the
    // text or at an error, which Error() then tells.
    bool Next(std::vector<std::string>& fields);

    // The line the last record read began on, counting from 1.
    std::size_t Line() const { return m_recordLine; }
    // How far into the text reading has come, in bytes.
    std::size_t Offset() const { return m_at; }
    // Empty unless reading stopped at an error; ErrorLine() is the line it was found on.
    const std::string& Error() const { return m_error; }
    std::size_t ErrorLine() const { return m_errorLine; }

private:
    bool Fail(std::size_t line, std::string why);

    std::string_view m_text;
    char m_separator;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
    std::size_t m_recordLine = 0;
    std::string m_error;
    std::size_t m_errorLine = 0;
};

}  // namespace csv
