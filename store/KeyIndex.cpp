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

template <class Field> void KeyIndex<Field>::Follow(const RosterChange& change)
{
    using Kind = RosterChange::Kind;
    if (change.count == 0 && change.kind != Kind::Reloaded)
        return;
    const auto position = static_cast<int32_t>(change.first);
    // The layouts move one record in the middle a step; for more than one there, the index is built afresh.
    const bool one = change.count == 1;
    switch (change.kind) {
    case Kind::Appended: Apply([&](auto& layout) { return layout.Appended(m_keys, change.first); }); return;
    case Kind::Truncated: std::visit([&](auto& layout) { layout.Truncated(m_keys.size()); }, m_layout); return;
    case Kind::Replaced:
        if (one && change.old.size() == 1) {
            Replaced(position, change.old.front());
            return;
        }
        break;
    case Kind::Erased:
        if (one && change.old.size() == 1) {
            Erased(position, change.old.front());
            return;
        }
        break;
    case Kind::Inserted:
        if (one) {
            Apply([&](auto& layout) { return layout.Inserted(m_keys, position); });
            return;
        }
        break;
    case Kind::Reloaded: break;
    }
    Build();
}

template <class Field> void KeyIndex<Field>::Replaced(int32_t position, const StudentRecord& old)
{
    const Order oldOrder = OrderOf(m_keys.field.Of(old));
    if (oldOrder == m_keys.OrderAt(position))
        return;  // The key is the same; its value, if it differs, is read from the records.
    Apply([&](auto& layout) { return layout.Replaced(m_keys, position, oldOrder); });
}

template <class Field> void KeyIndex<Field>::Erased(int32_t position, const StudentRecord& old)
{
    // The record is already gone from the records, so its key can come only from old.
    const Order oldOrder = OrderOf(m_keys.field.Of(old));
    std::visit([&](auto& layout) { layout.Erased(m_keys, position, oldOrder); }, m_layout);
}

template class KeyIndex<AgeField>;
template class KeyIndex<GpaField>;
template class KeyIndex<TextField>;
