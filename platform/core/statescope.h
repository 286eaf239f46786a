#pragma once

#include <cassert>

namespace platform {

// A program's one record of mutable state, installed for the lifetime of a
// scope: main() owns one, and each test owns a fresh one, which is the reset
// that gives a clean program. Scopes nest; the innermost one is in force.
template <class State>
class StateScope {
public:
    StateScope() : previous_(current_) { current_ = &state_; }
    ~StateScope() { current_ = previous_; }
    StateScope(const StateScope&) = delete;
    StateScope& operator=(const StateScope&) = delete;

    State& get() { return state_; }

    // The record in force. A scope must be alive.
    static State& installed()
    {
        assert(current_ && "the program-wide state is not installed");
        return *current_;
    }

private:
    State state_;
    State* previous_;
    static inline State* current_ = nullptr;
};

}  // namespace platform
