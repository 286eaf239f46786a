#pragma once

#include <QString>

#include "platform/core/eventlog.h"
#include "platform/ui/dialogs.h"

// How the support procedures report: a message box in an interactive run, an
// event-log entry in an unattended one, and entries in the history log.
namespace modQuorvane {

// The program's title, as the window caption and the boxes show it.
QString ProgramTitle();

// The main window's caption; the program's title while there is no window.
QString FormCaption();

// Interactively shows a box (style of platform::ui::msg, title; an empty title
// shows the application's title) and returns the button pressed. In an
// unattended run writes the text to the event log with the given type
// instead and returns msg::OK.
int Box(const QString& text, int style, const QString& title,
        platform::eventlog::EventType unattendedType = platform::eventlog::EventType::Error);

// Shows a box in an interactive run; an unattended run shows none and logs nothing.
void InteractiveBox(const QString& text, int style, const QString& title);

// A local path's Windows form, or the path itself when it has none.
QString WindowsPath(const QString& localPath);

// Ends the program at once when it runs unattended (a fatal error there).
void EndIfUnattended();

// Ends an unattended run with its exit status (copyplan::UnattendedExit). A
// run that failed first says so in one line on standard error: what failed
// (its first error entry, else its first warning) and where its entries went.
[[noreturn]] void EndUnattendedRun(int status);

}  // namespace modQuorvane
