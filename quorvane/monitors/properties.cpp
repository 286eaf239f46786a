// The properties boxes of the port monitor: a process's executable or a
// module, a process that has gone, and the local computer system.
#include "quorvane/monitors/properties.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include "platform/core/datetext.h"
#include "platform/core/paths.h"
#include "platform/ui/dialogs.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/versionrecord.h"

namespace portmonitor {

namespace {

QString line(const QString& label, const QString& value)
{
    return label.leftJustified(19) + QStringLiteral("\t\t") + value + QStringLiteral("\t\r\n");
}

QString dateText(const QDateTime& when)
{
    return when.isValid() ? platform::datetext::generalDate(when) : QString();
}

void showBox(frmQuorvane& form, const QString& text, const QString& title)
{
    platform::ui::msgBox(text, platform::ui::msg::OKOnly | platform::ui::msg::Question, title, &form);
}

}  // namespace

bool ProcessIdOf(const QString& text, qint64* pid)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (ok && pid)
        *pid = value;
    return ok;
}

QString ShowFileProperties(frmQuorvane& form, qint64 pid, const QString& path)
{
    const QString windowsPath = path.trimmed();
    const platform::paths::Mapped local = platform::paths::toLocal(windowsPath);
    if (!local.ok())
        return local.error;
    const QFileInfo file(local.path);
    if (!file.isFile())
        return QStringLiteral("File not found: ") + windowsPath;

    const VersionInfo::ExecutableInfo version = VersionInfo::GetExecutableInfo(windowsPath);
    // Some file systems keep no creation time: the last change of the file's status stands for it.
    const QDateTime created = file.birthTime().isValid() ? file.birthTime() : file.metadataChangeTime();
    const QString text = line(QStringLiteral("Process ID:"), QString::number(pid)) +
                         line(QStringLiteral("File Path:"), windowsPath) +
                         line(QStringLiteral("File Size:"), QLocale::system().toString(file.size())) +
                         line(QStringLiteral("Date Created:"), dateText(created)) +
                         line(QStringLiteral("Last Accessed:"), dateText(file.lastRead())) +
                         line(QStringLiteral("Last Modified:"), dateText(file.lastModified())) +
                         line(QStringLiteral("File Version:"), version.FileVersion) +
                         line(QStringLiteral("Product Version:"), version.ProductVersion) +
                         line(QStringLiteral("Structure Version:"), version.StructVersion) +
                         line(QStringLiteral("File Type:"), version.FileType) +
                         line(QStringLiteral("File Flags:"), version.FileFlags) +
                         line(QStringLiteral("Target OS:"), version.FileOS) + QStringLiteral("\r\n");
    showBox(form, text, file.fileName() + QStringLiteral(" properties"));
    return {};
}

void ShowProcessGone(frmQuorvane& form, const QString& pid, const QString& name)
{
    showBox(form,
            QStringLiteral("Can't access PID ") + pid + QStringLiteral("\r\n") + name +
                QStringLiteral(" may have exited.\r\n"),
            name + QStringLiteral(" properties"));
}

}  // namespace portmonitor

namespace portmonitor {

QString ShowLocalSystem(frmQuorvane&, const QString&)
{
    return QStringLiteral("WMI is not available.");
}

}  // namespace portmonitor
