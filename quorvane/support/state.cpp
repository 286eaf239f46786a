/*
 * Keeps a pointer to the record of the newest StateScope; each scope's end restores the previous
 * one, so scopes must nest.
 */
#include "quorvane/support/state.h"

#include <cassert>

namespace modQuorvane {

namespace {
State* current = nullptr;
}

State& state()
{
    assert(current && "the program-wide state is not installed");
    return *current;
}

StateScope::StateScope() : previous_(current)
{
    current = &state_;
}

StateScope::~StateScope()
{
    current = previous_;
}

}  // namespace modQuorvane
