/*
 * Splits a student record into column values and leftover bytes, and joins them again.
 * ReservedBytes gives the leftovers, and WhyServerRefuses checks the values against the table's
 * limits. DecodeRow lays the leftovers down first and writes the columns over them, so the order
 * of its steps matters.
 */
#include "ServerRecord.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr std::size_t kLongestText = kTextFieldSize - 1;

// The text and the zero byte that ends it are the column's; what follows is the record's own.
void ClearText(char (&field)[kTextFieldSize])
{
    // For "Ann" this clears 4 bytes. The cap keeps a text that fills the field, with no zero byte,
    // from clearing past its end.
    std::memset(field, 0, std::min(FieldText(field).size() + 1, kTextFieldSize));
}

bool PutText(char (&field)[kTextFieldSize], std::string_view text)
{
    // A zero byte inside the text would end it early when read back.
    if (text.size() > kLongestText || text.find('\0') != std::string_view::npos)
        return false;
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
    return true;
}

}  // namespace

std::string ReservedBytes(const StudentRecord& record)
{
    StudentRecord rest = record;
    ClearText(rest.szName);
    ClearText(rest.szCity);
    ClearText(rest.szCountry);
    rest.nAge = 0;
    rest.dGPA = 0.0;
    const auto* bytes = reinterpret_cast<const char*>(&rest);
    std::size_t end = sizeof rest;
    // If the last nonzero byte is at index 40, 41 bytes are returned; zeros between nonzero bytes
    // stay.
    while (end > 0 && bytes[end - 1] == '\0')
        --end;
    return {bytes, end};
}

std::string WhyServerRefuses(const StudentRecord& record)
{
    for (const auto* field : {&record.szName, &record.szCity, &record.szCountry})
        if (FieldText(*field).size() > kLongestText)
            return "a text is longer than 31 bytes";
    if (record.nAge < 0 || record.nAge > 100)
        return "an age is not between 0 and 100";
    // NaN passes both range comparisons, so isfinite must catch it.
    if (!std::isfinite(record.dGPA) || record.dGPA < 0.0 || record.dGPA > 5.0)
        return "a GPA is not between 0 and 5";
    return {};
}

bool DecodeRow(const std::string_view (&columns)[kRowColumns], ServerRow& row, StudentRecord& record)
{
    // The lengths are checked before the fixed-size reads and the copy into record; the reserved
    // column may be shorter, even empty.
    if (columns[0].size() != 8 || columns[1].size() != 8 || columns[2].size() != 8 || columns[4].size() != 4 ||
        columns[7].size() != 8 || columns[8].size() > sizeof record)
        return false;
    row = {ReadInt64(columns[0].data()), ReadInt64(columns[1].data()), ReadInt64(columns[2].data())};
    // Zeroing restores the trailing zeros that ReservedBytes left off.
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, columns[8].data(), columns[8].size());
    if (!PutText(record.szName, columns[3]) || !PutText(record.szCity, columns[5]) || !PutText(record.szCountry, columns[6]))
        return false;
    record.nAge = ReadInt32(columns[4].data());
    // The GPA arrives as the bits of a double, high byte first: 0x4010000000000000 gives 4.0.
    record.dGPA = std::bit_cast<double>(static_cast<std::uint64_t>(ReadInt64(columns[7].data())));
    return true;
}
