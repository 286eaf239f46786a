/*
 * Holds one RequestPending for the whole process, made on first use.
 */
#include "platform/core/wmi.h"

namespace platform::wmi {

RequestPending& requestPending()
{
    static RequestPending settings;
    return settings;
}

}  // namespace platform::wmi
