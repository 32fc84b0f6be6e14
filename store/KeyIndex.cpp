/*
 * Keeps an index over one field in step with its records by passing each build and change to the
 * layout the variant holds. A build tries numbers first and turns to sorted positions when there
 * are too many keys. A change the layout refuses ends there too, by a full build from the records,
 * so its half-made state does not matter. No change call moves an index back to numbers, however
 * few keys remain.
 */
#include "KeyIndex.h"

template <class Field> void KeyIndex<Field>::Build()
{
    std::vector<uint16_t> scratch;
    Build(scratch);
}

template <class Field> void KeyIndex<Field>::Build(std::vector<uint16_t>& scratch)
{
    // Clear also puts the numbered layout back in the variant; without it std::get would throw on
    // an index in sorted positions.
    Clear();
    if (!std::get<NumberedKeys<Field>>(m_layout).Build(m_keys, scratch))
        BuildSorted();
}

template <class Field> void KeyIndex<Field>::BuildSorted()
{
    // The old entries go first, so that they are not held beside the new ones.
    m_layout.template emplace<SortedPositions<Field>>().Build(m_keys);
}

template <class Field> template <class Change> void KeyIndex<Field>::Apply(Change change)
{
    if (!std::visit(change, m_layout))
        BuildSorted();
}

template <class Field> void KeyIndex<Field>::Appended(std::size_t first)
{
    Apply([&](auto& layout) { return layout.Appended(m_keys, first); });
}

template <class Field> void KeyIndex<Field>::Replaced(int32_t position, const StudentRecord& old)
{
    const Order oldOrder = OrderOf(m_keys.field.Of(old));
    if (oldOrder == m_keys.OrderAt(position))
        return;  // the same key; its value, if it differs, is read from the records
    Apply([&](auto& layout) { return layout.Replaced(m_keys, position, oldOrder); });
}

template <class Field> void KeyIndex<Field>::Erased(int32_t position, const StudentRecord& old)
{
    // The record is already gone from the records, so its key can come only from old.
    const Order oldOrder = OrderOf(m_keys.field.Of(old));
    std::visit([&](auto& layout) { layout.Erased(m_keys, position, oldOrder); }, m_layout);
}

template <class Field> void KeyIndex<Field>::Inserted(int32_t position)
{
    Apply([&](auto& layout) { return layout.Inserted(m_keys, position); });
}

template <class Field> void KeyIndex<Field>::Truncated()
{
    std::visit([&](auto& layout) { layout.Truncated(m_keys.size()); }, m_layout);
}

template class KeyIndex<AgeField>;
template class KeyIndex<GpaField>;
template class KeyIndex<TextField>;
