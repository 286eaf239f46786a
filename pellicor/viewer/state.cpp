#include "pellicor/viewer/state.h"

#include <cstdlib>

namespace modTarvik {

namespace {
State* current = nullptr;
}

State& state()
{
    if (!current)
        std::abort();  // a StateScope must be alive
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

}  // namespace modTarvik
