/*
 * Passes the question straight to the socket layer and keeps no result.
 */
#include "platform/core/capabilities.h"

#include "platform/core/sockets.h"

namespace platform::capabilities {

bool netstatNamesExecutables()
{
    return sockets::ownersVisible();
}

}  // namespace platform::capabilities
