#pragma once

#include "platform/core/process.h"

// While it lives, the program's process list holds only the processes that
// the test's code really started through the process seam (its stand-ins and
// the viewers it starts): what else the user runs, a viewer of their own or
// another test run's, is not seen.
class OwnProcesses {
public:
    OwnProcesses() { platform::process::setLister([] { return platform::process::startedIds(); }); }
    ~OwnProcesses() { platform::process::setLister(nullptr); }
    OwnProcesses(const OwnProcesses&) = delete;
    OwnProcesses& operator=(const OwnProcesses&) = delete;
};
