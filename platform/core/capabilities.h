#pragma once

// What this system's console commands can do that not every Windows can.
namespace platform::capabilities {

// True when this system's "netstat -b" can name the executable of each
// connection: the owner of a socket of this process is looked up the way
// netstat -b looks owners up (through /proc) and leads back to this process.
bool netstatNamesExecutables();

}  // namespace platform::capabilities
