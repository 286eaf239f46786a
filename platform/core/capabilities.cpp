#include "platform/core/capabilities.h"

namespace platform::capabilities {

bool netstatNamesExecutables()
{
    return true;
}

}  // namespace platform::capabilities
