/*
 * Writes and reads records of separated fields. AppendRecord joins what AppendField makes of each
 * field. A Reader keeps a place and a line number in the caller's text, which must outlive it, and
 * Next carries both over one record. An error sticks, so a loop over Next ends there just as at
 * the end of the text, and Error() tells the two apart.
 */
#include "CsvFile.h"

#include <cstring>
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
    // Each inner quote is doubled: a"b is written as "a""b".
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

Reader::Reader(std::string_view text, char separator) : m_text(text), m_separator(separator)
{
    if (m_text.starts_with("\xEF\xBB\xBF"))
        m_at = 3;
}

bool Reader::Fail(std::size_t line, std::string why)
{
    m_error = std::move(why);
    m_errorLine = line;
    // Fields may be left part-filled by the failed record; the next call of Next clears them.
    m_at = m_text.size();
    return false;
}

bool Reader::Next(std::vector<std::string>& fields)
{
    std::size_t count = 0;
    // Reuses the strings already in the caller's vector, and so their memory; the resize at the
    // end of Next drops those left from a longer record.
    const auto field = [&]() -> std::string& {
        if (count == fields.size())
            fields.emplace_back();
        std::string& f = fields[count++];
        f.clear();
        return f;
    };
    if (!m_error.empty() || m_at >= m_text.size()) {
        fields.clear();
        return false;
    }
    m_recordLine = m_line;
    const char* const text = m_text.data();
    const std::size_t end = m_text.size();
    for (;;) {
        std::string& out = field();
        if (m_at < end && text[m_at] == '"') {
            const std::size_t openedOn = m_line;
            ++m_at;
            for (;;) {
                // The length searched is zero when the opening quote is the text's last byte,
                // which also counts as not closed.
                const void* quote = std::memchr(text + m_at, '"', end - m_at);
                if (!quote) {
                    return Fail(openedOn, "a quoted field is not closed");
                }
                const auto q = static_cast<std::size_t>(static_cast<const char*>(quote) - text);
                for (std::size_t i = m_at; i < q; ++i)
                    m_line += text[i] == '\n';
                out.append(text + m_at, q - m_at);
                m_at = q + 1;
                // For "a""b" the first round appends a and one quote, the second b; no quote
                // follows then, so the field ends.
                if (m_at < end && text[m_at] == '"') {
                    out.push_back('"');
                    ++m_at;
                    continue;
                }
                break;
            }
            if (m_at < end && text[m_at] != m_separator && text[m_at] != '\n' &&
                !(text[m_at] == '\r' && m_at + 1 < end && text[m_at + 1] == '\n') && !(text[m_at] == '\r' && m_at + 1 == end))
                return Fail(m_line, "a quoted field goes on after its closing quote");
        } else {
            std::size_t stop = m_at;
            while (stop < end && text[stop] != m_separator && text[stop] != '\n')
                ++stop;
            std::size_t fieldEnd = stop;
            // A CR is dropped only before LF or the text's end; before a separator it stays in the
            // field. The place is left on the dropped CR, which the code below steps over.
            if (fieldEnd > m_at && text[fieldEnd - 1] == '\r' && (stop == end || text[stop] == '\n'))
                --fieldEnd;
            out.assign(text + m_at, fieldEnd - m_at);
            m_at = fieldEnd;
        }
        // at a separator, the record's end or the text's end
        if (m_at < end && text[m_at] == m_separator) {
            ++m_at;
            continue;
        }
        if (m_at < end && text[m_at] == '\r')
            ++m_at;
        if (m_at < end && text[m_at] == '\n') {
            ++m_at;
            ++m_line;
        }
        break;
    }
    fields.resize(count);
    return true;
}

}  // namespace csv
