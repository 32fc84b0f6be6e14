// A RosterChange tells every view that follows the records of one change to them. The store's own
// mutations, Undo and Redo (which go through them), a file read again after it changed outside the
// program, and another desk's change to a server roster all give the same value, handed to every
// listener in one place (RosterChanges).
#pragma once

#include "StudentRecord.h"

#include <cstddef>
#include <functional>
#include <span>
#include <utility>
#include <vector>

struct RosterChange {
    enum class Kind {
        Appended,   // Records [first, first + count) were added at the end.
        Replaced,   // Records [first, first + count) were changed in place; old holds them as they were.
        Erased,     // Records [first, first + count) were taken out, those above moving down; old holds them.
        Inserted,   // Records [first, first + count) were put in, those at and above first moving up.
        Truncated,  // The records from first on (count of them) were taken away; old holds them when known.
        Reloaded,   // The records were replaced whole (count of them now), and every view starts afresh.
                    // Then old holds the records from before when they are known.
    };

    Kind kind;
    std::size_t first = 0;
    std::size_t count = 0;
    // A listener that must undo entries of its own finds the records as they were before the change
    // here. They are valid only while the change is being told.
    std::span<const StudentRecord> old;

    // Returns the one position a change of a single record touches (its place before the change
    // for one that went, after it for the others). It is -1 for a change of many or none, and for
    // a reload.
    long long Position() const { return count == 1 && kind != Kind::Reloaded ? static_cast<long long>(first) : -1; }
    // Tells whether the records it touched are gone from the roster.
    bool Removes() const { return kind == Kind::Erased || kind == Kind::Truncated; }
};

// RosterChanges tells everyone who follows the records of each change once the records show it, in
// the order they began to listen. A listener may not change the records or stop listening while it
// is told.
class RosterChanges {
public:
    using Listener = std::function<void(const RosterChange&)>;
    using Ticket = std::size_t;

    RosterChanges() = default;
    // A copy of the records has no listeners of its own.
    RosterChanges(const RosterChanges&) {}
    RosterChanges& operator=(const RosterChanges&) { return *this; }

    Ticket Listen(Listener listener)
    {
        m_listeners.emplace_back(++m_lastTicket, std::move(listener));
        return m_lastTicket;
    }
    void Forget(Ticket ticket)
    {
        std::erase_if(m_listeners, [ticket](const auto& entry) { return entry.first == ticket; });
    }
    void Tell(const RosterChange& change) const
    {
        for (const auto& entry : m_listeners)
            entry.second(change);
    }

private:
    std::vector<std::pair<Ticket, Listener>> m_listeners;
    Ticket m_lastTicket = 0;
};
