#pragma once

#include <QString>

// The component runtime's request-pending dialog: shown when a WMI call does
// not return within the time-out. Its title, message text and time-out are
// kept here for the WMI layer to use.
namespace platform::wmi {

struct RequestPending {
    QString title;
    QString text;
    int timeoutMs = 0;
};

RequestPending& requestPending();

}  // namespace platform::wmi
