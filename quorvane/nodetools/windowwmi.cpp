/*
 * Gives the WMI reports their way to a node: a connection check, and a connect that runs under a
 * request-pending notice. The reports that take only a node pass this access to their namesakes
 * with two parameters. Method calls on a connected service run under the same kind of notice.
 */
#include "quorvane/nodetools/windowwmi.h"

#include "platform/ui/requestpending.h"
#include "quorvane/support/identity.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;

namespace nodetools {

namespace {

// Runs a WMI call that may wait with the request-pending notice of the
// window: its yield lets the window work and shows the busy text once the
// time-out has passed.
template <typename Call>
auto withPendingNotice(Call call)
{
    const RequestPendingDialog& pending = state().RequestPending;
    MainForm* form = mainForm();
    // Title, text and time-out are taken from the shared state at this point, so a caller sets the
    // text before it starts the call. Without a main form the notice gets no parent widget.
    platform::ui::RequestPendingNotice notice(form ? form->formWidget() : nullptr, pending.title, pending.text,
                                              pending.timeoutMs);
    // The yield refers to the local notice, so the call must not keep it after returning.
    return call([&notice](qint64 elapsedMs) { notice.yield(elapsedMs); });
}

}  // namespace

WmiAccess WindowWmiAccess()
{
    return {[](const QString& node) { return CheckNetConnection(node); },
            [](const QString& bareName) {
                return withPendingNotice([&bareName](const platform::wmi::Yield& yield) {
                    return platform::wmi::Service::connect(bareName, yield);
                });
            }};
}

platform::wmi::MethodResult WindowWmiMethod(const platform::wmi::Service& service,
                                            const platform::wmi::Instance& instance, const QString& method)
{
    return withPendingNotice([&](const platform::wmi::Yield& yield) { return service.execMethod(instance, method, yield); });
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
