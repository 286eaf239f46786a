#include "quorvane/support/report.h"

#include "platform/core/paths.h"
#include "platform/core/process.h"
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
        platform::process::endProgram(1);
}

}  // namespace modQuorvane
