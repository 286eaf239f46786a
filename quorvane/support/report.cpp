/*
 * Chooses how the program speaks and ends by its run mode. While state().CommandLineMode is set no
 * box opens: the text becomes an event-log entry or is dropped. Otherwise a message box opens over
 * the main window, or without a parent while there is none. The summary of a failed unattended run
 * is built from entries logged earlier, so a caller logs the failure first and ends the run after.
 */
#include "quorvane/support/report.h"

#include <cstdio>

#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/settings.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/state.h"

namespace modQuorvane {

QString ProgramTitle()
{
    return QStringLiteral("Quorvane");
}

QString FormCaption()
{
    if (MainForm* form = mainForm())
        return form->formCaption();
    return ProgramTitle();
}

int Box(const QString& text, int style, const QString& title, platform::eventlog::EventType unattendedType)
{
    if (state().CommandLineMode) {
        platform::eventlog::report(unattendedType, text);
        // Nobody can answer, so a question put through Box counts as answered with OK.
        return platform::ui::msg::OK;
    }
    MainForm* form = mainForm();
    return platform::ui::msgBox(text, style, title, form ? form->formWidget() : nullptr);
}

void InteractiveBox(const QString& text, int style, const QString& title)
{
    if (state().CommandLineMode)
        return;
    MainForm* form = mainForm();
    platform::ui::msgBox(text, style, title, form ? form->formWidget() : nullptr);
}

QString WindowsPath(const QString& localPath)
{
    const platform::paths::Mapped mapped = platform::paths::toWindows(localPath);
    return mapped.ok() ? mapped.path : localPath;
}

void EndIfUnattended()
{
    if (state().CommandLineMode)
        EndUnattendedRun(1);
}

void EndUnattendedRun(int status)
{
    if (status != 0) {
        // The entry's line breaks, as blanks: one line.
        QString failure = platform::eventlog::firstFailure().simplified();
        if (failure.isEmpty())
            failure = QStringLiteral("the run did not complete.");
        QString where = QStringLiteral("the system log (syslog, as %1)").arg(ProgramTitle());
        const QString file = platform::settings::eventLogFile();
        if (!file.isEmpty())
            where += QStringLiteral(" and ") + file;
        // The last arg call fills %3 and %4 in one pass, so a "%4" inside the failure text stays
        // as it is and is not replaced by the log's place.
        const QByteArray line = QStringLiteral("%1: the unattended run failed (exit status %2): %3 Its entries went to %4.\n")
                                    .arg(ProgramTitle())
                                    .arg(status)
                                    .arg(failure, where)
                                    .toLocal8Bit();
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    }
    platform::process::endProgram(status);
}

}  // namespace modQuorvane
