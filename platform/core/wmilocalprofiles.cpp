// The local node's Win32_NetworkLoginProfile, read from this machine.

#include "platform/core/wmiclasses.h"

namespace platform::wmi::classes {

QList<Instance> localLoginProfiles()
{
    return {};
}

}  // namespace platform::wmi::classes
