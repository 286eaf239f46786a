#pragma once

// What this system's console commands can do that not every Windows can.
namespace platform::capabilities {

// The netstat of this system names the executable of each connection
// (its "netstat -b" reads it from /proc).
bool netstatNamesExecutables();

}  // namespace platform::capabilities
