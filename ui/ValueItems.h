// The Value box's items: the picked key's values as they were when it was picked, in the
// box's order. Under a text key an item is the record its value was read from, the first
// that holds it, so that the box (which asks for an item's text only when it shows it) keeps
// no copy of a million names; under Age and GPA an item is its shown text. The items keep
// their texts through the commands that change, take away or put in a record, told of them
// as RosterSort is.
#pragma once

#include "KeyIndex.h"
#include "RecordArray.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ValueItems {
public:
    explicit ValueItems(const RecordArray& records) : m_records(&records) {}

    std::size_t size() const { return m_items.size(); }
    void Clear();
    // The items become each of the index's keys once, in its order (field: the index's).
    void ShowKeys(const TextIndex& index, TextField field);
    void AddText(std::string text);
    // Valid while the items and the records stay as they are.
    std::string_view Text(std::size_t item) const;

    // Before the record at position changes or goes: the items read from it keep their text.
    void Keep(int32_t position);
    // After the record at position changed or went (old: as it was): the items read from it keep
    // the text it had.
    void Kept(int32_t position, const StudentRecord& old);
    // After the record at position went, the records above it moving down.
    void Erased(int32_t position);
    // After a record was put in at position, those at and above it moving up.
    void Inserted(int32_t position);

private:
    // An item at or above 0 is a record position; below, ~item is the place of its text.
    static bool IsText(int32_t item) { return item < 0; }
    const RecordArray* m_records;
    TextField m_field{};
    std::vector<int32_t> m_items;
    std::vector<std::string> m_texts;
};
