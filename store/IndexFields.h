#pragma once

#include "RecordArray.h"
#include "StudentRecord.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

// The fields an index can be over. Each gives its key in a record, and an order value
// whose plain < and == are the key order.

// Ages sort in signed order.
struct AgeField {
    using Key = int32_t;
    using Order = uint64_t;
    int32_t Of(const StudentRecord& record) const { return record.nAge; }
    const void* In(const StudentRecord& record) const { return &record.nAge; }
    static uint64_t OrderOf(int32_t age) { return static_cast<uint32_t>(age) ^ 0x80000000u; }
};

// GPAs sort in numeric order; 0.0 and -0.0 are one key, and every NaN is one key that sorts
// after all numbers, so that bad bytes in a file cannot break the order.
struct GpaField {
    using Key = double;
    using Order = uint64_t;
    double Of(const StudentRecord& record) const { return record.dGPA; }
    const void* In(const StudentRecord& record) const { return &record.dGPA; }
    static uint64_t OrderOf(double value)
    {
        if (std::isnan(value))
            return std::numeric_limits<uint64_t>::max();
        if (value == 0.0)
            value = 0.0;  // -0.0 and 0.0 are one key.
        const uint64_t bits = std::bit_cast<uint64_t>(value);
        return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
    }
};

// Texts of one field sort in the order of their unsigned bytes, shorter prefix first, with no
// case folding and no locale.
struct TextField {
    using Key = std::string_view;
    using Order = std::string_view;
    char (StudentRecord::*field)[kTextFieldSize];
    std::string_view Of(const StudentRecord& record) const { return FieldText(record.*field); }
    const void* In(const StudentRecord& record) const { return record.*field; }
    static std::string_view OrderOf(std::string_view text) { return text; }
};

// The keys of one field as the records hold them. An index keeps no copy of a key: it
// reads each from a record it names.
template <class Field> struct RecordKeys {
    using Key = typename Field::Key;
    using Order = typename Field::Order;

    const RecordArray* records;
    Field field;

    std::size_t size() const { return records->size(); }
    Key At(int32_t position) const { return field.Of((*records)[static_cast<std::size_t>(position)]); }
    Order OrderAt(int32_t position) const { return Field::OrderOf(At(position)); }
    const char* FieldAt(int32_t position) const
    {
        return static_cast<const char*>(field.In((*records)[static_cast<std::size_t>(position)]));
    }
};
