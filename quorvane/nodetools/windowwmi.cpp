#include "quorvane/nodetools/windowwmi.h"

#include "platform/ui/requestpending.h"
#include "quorvane/support/identity.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;

namespace nodetools {

WmiAccess WindowWmiAccess()
{
    return {[](const QString& node) { return CheckNetConnection(node); },
            [](const QString& bareName) {
                const RequestPendingDialog& pending = state().RequestPending;
                MainForm* form = mainForm();
                platform::ui::RequestPendingNotice notice(form ? form->formWidget() : nullptr, pending.title,
                                                          pending.text, pending.timeoutMs);
                return platform::wmi::Service::connect(bareName,
                                                       [&notice](qint64 elapsedMs) { notice.yield(elapsedMs); });
            }};
}

}  // namespace nodetools

namespace modQuorvane {

using nodetools::WindowWmiAccess;

QString GetSystemSummary(const QString& node)
{
    return GetSystemSummary(node, WindowWmiAccess());
}

QString GetIPConfiguration(const QString& node)
{
    return GetIPConfiguration(node, WindowWmiAccess());
}

QString GetAdapterConfiguration(const QString& node)
{
    return GetAdapterConfiguration(node, WindowWmiAccess());
}

QString GetCurrentUsers(const QString& node)
{
    return GetCurrentUsers(node, WindowWmiAccess());
}

}  // namespace modQuorvane
