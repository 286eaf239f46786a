// The properties boxes of the port monitor: a process's executable or a
// module, a process that has gone, and the local computer system.
#include "quorvane/monitors/properties.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include "platform/core/datetext.h"
#include "platform/core/paths.h"
#include "platform/core/wmiquery.h"
#include "platform/ui/dialogs.h"
#include "quorvane/support/state.h"
#include "quorvane/support/versionrecord.h"

namespace monitors {

namespace {

// Pads the label with blanks to 19 characters, then adds two tabs, so the values start in one
// column: "Process ID:" has 11 characters and gets 8 blanks. The longest label used here,
// "Structure Version:", has 18; one longer than 19 would not be cut but would push its value out
// of line.
QString line(const QString& label, const QString& value)
{
    return label.leftJustified(19) + QStringLiteral("\t\t") + value + QStringLiteral("\t\r\n");
}

// An invalid date gives an empty text, so its line in the box keeps the label and shows no value.
QString dateText(const QDateTime& when)
{
    return when.isValid() ? platform::datetext::generalDate(when) : QString();
}

// With only an OK button there is no choice to report, so the result of the box is dropped.
void showBox(QWidget* owner, const QString& text, const QString& title)
{
    platform::ui::msgBox(text, platform::ui::msg::OKOnly | platform::ui::msg::Question, title, owner);
}

}  // namespace

// Writes *pid only on success: " 1234 " gives 1234, while an empty text or "12a" returns false and
// leaves the caller's value as it was. A null pid is accepted when only the test is wanted.
bool ProcessIdOf(const QString& text, qint64* pid)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (ok && pid)
        *pid = value;
    return ok;
}

// Each check that can fail returns its reason before the box is built, so a caller gets either a
// box or a text to report, not both.
QString ShowFileProperties(QWidget* owner, qint64 pid, const QString& path)
{
    const QString windowsPath = path.trimmed();
    // Two forms of the path are in use from here: the mapped one for reading the file's data, the
    // Windows one for the version record and for what the user sees.
    const platform::paths::Mapped local = platform::paths::toLocal(windowsPath);
    if (!local.ok())
        return local.error;
    const QFileInfo file(local.path);
    // This also turns away a directory, not just a path that does not exist.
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
    showBox(owner, text, file.fileName() + QStringLiteral(" properties"));
    return {};
}

QString ShowLocalSystem(QWidget* owner, const QString& name)
{
    using namespace platform::wmi;
    const QString crlf = QStringLiteral("\r\n");
    const QString node = modQuorvane::state().LocalNodeName;
    QString failure;
    // A property's value as text; a property that cannot be read fails the report.
    auto value = [&failure](const Instance& instance, const char* property) {
        // The name is captured by reference to a local, so the lambda must not outlive this call.
        // Only the first unreadable property is kept in failure; the text goes on being built and
        // the failure is looked at once, at the end.
        const Property read = instance.property(QLatin1String(property));
        if (!read.isReadable() && failure.isEmpty())
            failure = Error::fromCode(hresult::NoSuchProperty).description + QStringLiteral(": ") +
                      QLatin1String(property);
        return read.text();
    };

    const Service system = Service::connect(node);
    // Without a connection an empty result stands in for the query, and the test below then takes
    // its error from the service instead.
    const QueryResult computers = system.ok() ? system.instancesOf(QStringLiteral("Win32_ComputerSystem")) : QueryResult{};
    if (const std::optional<Error> error = system.ok() ? computers.error : system.error())
        return error->description;
    QString text;
    for (const Instance& computer : computers.instances) {
        // The text is assigned here and appended to everywhere after, so each computer instance
        // starts the report afresh; with no instance it holds just the operating system's part.
        text = QStringLiteral("Local SYSTEM Process:") + crlf + QString(60, QLatin1Char('_')) + crlf +
               QStringLiteral("DOMAIN:") + crlf + QLatin1Char('\t') + value(computer, "Domain").trimmed() +
               QLatin1Char('\t') + crlf;
        const struct {
            const char* label;
            const char* property;
            bool trimmed;
        } lines[] = {
            {"NODE NAME:", "Name", false},         {"PRIMARY OWNER:", "PrimaryOwnerName", false},
            {"MANUFACTURER:", "Manufacturer", true}, {"MODEL:", "Model", true},
            {"DESCRIPTION:", "Description", false}, {"SYSTEM TYPE:", "SystemType", false},
        };
        // Inside this loop "line" is the table's entry and hides the function of that name.
        for (const auto& line : lines) {
            const QString read = value(computer, line.property);
            text += QLatin1String(line.label) + QLatin1Char('\t') + crlf + QLatin1Char('\t') +
                    (line.trimmed ? read.trimmed() : read) + QLatin1Char('\t') + crlf;
        }
    }

    const Service again = Service::connect(node);
    const QueryResult systems = again.ok()
                                    ? again.execQuery(QStringLiteral("select * from Win32_OperatingSystem where Primary=true"))
                                    : QueryResult{};
    if (const std::optional<Error> error = again.ok() ? systems.error : again.error())
        return error->description;
    // The two service pack numbers are joined by a dot: 1 and 0 read "Service Pack 1.0".
    for (const Instance& os : systems.instances)
        text += QStringLiteral("OPERATING SYSTEM:\t") + crlf + QLatin1Char('\t') + value(os, "Manufacturer") +
                QLatin1Char('\t') + crlf + QLatin1Char('\t') + value(os, "Caption") + QLatin1Char('\t') + crlf +
                QStringLiteral("\tVersion ") + value(os, "Version") + QStringLiteral("\tService Pack ") +
                value(os, "ServicePackMajorVersion") + QLatin1Char('.') + value(os, "ServicePackMinorVersion") + crlf;
    // This has to stay after both loops, since either can set failure through value(), and before
    // the box, so that a partly read report is not shown.
    if (!failure.isEmpty())
        return failure;
    showBox(owner, text, name + QStringLiteral(" properties"));
    return {};
}

void ShowProcessGone(QWidget* owner, const QString& pid, const QString& name)
{
    showBox(owner,
            QStringLiteral("Can't access PID ") + pid + QStringLiteral("\r\n") + name +
                QStringLiteral(" may have exited.\r\n"),
            name + QStringLiteral(" properties"));
}

}  // namespace monitors
