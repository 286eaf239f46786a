/*
 * Writes a run's lines to a local path worked out once, in the constructor, from the Windows path.
 * That local path is also the state the writers share: while it is empty, createAnew and append do
 * nothing. A failed write clears it through fail, so one error ends all further writing.
 */
#include "quorvane/nodetools/runfile.h"

#include "appversion.h"
#include "platform/core/paths.h"
#include "platform/ui/dialogs.h"
#include "quorvane/nodetools/core/reportfiles.h"
#include "quorvane/support/history.h"
#include "quorvane/support/report.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;

namespace nodetools {

RunFile::RunFile(const QString& runner, const QString& windowsPath) : runner_(runner), path_(windowsPath)
{
    if (!windowsPath.isEmpty())
        local_ = platform::paths::toLocal(windowsPath).path;
}

void RunFile::createAnew()
{
    QString error;
    if (usable() && !CreateEmptyFile(local_, &error))
        fail(error);
}

void RunFile::append(const QStringList& lines)
{
    QString error;
    if (usable() && !AppendLines(local_, lines, &error))
        fail(error);
}

void RunFile::fail(const QString& error)
{
    const QString text = runner_ + QStringLiteral(": Can't write ") + path_ + QStringLiteral("\r\n") + error;
    // Cleared before the box opens, so an append made meanwhile raises no second box.
    local_.clear();
    WriteHistory(text, true, ErrorColor);
    Box(text, platform::ui::msg::Critical, FormCaption());
}

QString RunVersionLine()
{
    return VersionLine(appversion::Major, appversion::Minor, appversion::Revision);
}

}  // namespace nodetools
