#pragma once

#include <QString>

class QWidget;

// The boxes that a click on a process, a module or an executable shows.
namespace monitors {

// The properties box of a file that a process runs or has loaded: its path,
// size, dates and version record, titled with the file's name. Returns why
// the file could not be read (nothing is shown then), or an empty text.
QString ShowFileProperties(QWidget* owner, qint64 pid, const QString& path);

// The box for a process that can no longer be read; name is its executable's
// name without brackets.
void ShowProcessGone(QWidget* owner, const QString& pid, const QString& name);

// The report on the local computer system and its operating system, from WMI,
// titled with name and " properties". Returns why WMI could not be read
// (nothing is shown then), or an empty text.
QString ShowLocalSystem(QWidget* owner, const QString& name);

// True, with *pid set, when the text (blanks around it dropped) is a process identifier.
bool ProcessIdOf(const QString& text, qint64* pid);

}  // namespace monitors
