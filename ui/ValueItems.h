// The Value box's items are the picked key's values as they were when it was picked, in the box's
// order. Under a text key an item is the record its value was read from, the first that holds it,
// so that the box (which asks for an item's text only when it shows it) keeps no copy of a million
// names; under Age and GPA an item is its shown text. The items keep their texts through every
// change of the records, told of each as RosterSort is.
#pragma once

#include "KeyIndex.h"
#include "RecordArray.h"
#include "RosterChange.h"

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
    // Makes the items each of the index's keys once, in its order (field: the index's).
    void ShowKeys(const TextIndex& index, TextField field);
    void AddText(std::string text);
    // The text stays valid while the items and the records stay as they are.
    std::string_view Text(std::size_t item) const;

    // Follows a change the records show now: items read from a record that changed or went keep
    // its old text (the empty text where the change does not hold it), and the others move with
    // their records. When every record goes, so do the items.
    void Follow(const RosterChange& change);

private:
    // Items read from the records at [from, to) take their texts from change.old.
    void Keep(const RosterChange& change, std::size_t from, std::size_t to);
    // An item at or above 0 is a record position; below, ~item is the place of its text.
    static bool IsText(int32_t item) { return item < 0; }
    const RecordArray* m_records;
    TextField m_field{};
    std::vector<int32_t> m_items;
    std::vector<std::string> m_texts;
};
