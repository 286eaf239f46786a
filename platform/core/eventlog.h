#pragma once

#include <QString>

// The application event log: syslog (ident = the program's name) and, when
// QUORVANE_EVENTLOG names a file, one appended line per entry:
//   yyyy-MM-ddTHH:mm:ss TAB program TAB type TAB text
// with \ written as \\, CR as \r and LF as \n in the text.
namespace platform::eventlog {

enum class EventType { Error = 1, Warning = 2, Information = 4 };

void report(EventType type, const QString& text);

// The number of error entries this process has reported.
int errorsReported();

// The number of entries the QUORVANE_EVENTLOG file did not take (it could not
// be opened or written). Each is said on standard error with its reason.
int fileFailures();

// The text of the first error entry this process reported, else of its first
// warning entry; empty when it reported neither.
QString firstFailure();

// The program name written with each entry; defaults to the application name.
void setSource(const QString& programName);

}  // namespace platform::eventlog
