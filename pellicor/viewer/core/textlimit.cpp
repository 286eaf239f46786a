#include "pellicor/viewer/core/textlimit.h"

#include <QString>
#include <algorithm>

namespace pellicor::viewer {

namespace {
constexpr qint64 DefaultLimit = qint64(64) << 20;
constexpr qint64 SmallestLimit = 1024;
}  // namespace

qint64 viewTextLimit()
{
    bool ok = false;
    const qint64 configured = qEnvironmentVariable("PELLICOR_TEXT_LIMIT").toLongLong(&ok);
    if (!ok || configured <= 0)
        return DefaultLimit;
    // A view holds int positions: the limit stays well inside them.
    return std::clamp(configured, SmallestLimit, qint64(1) << 30);
}

}  // namespace pellicor::viewer
