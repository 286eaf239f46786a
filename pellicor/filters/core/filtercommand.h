#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace pellicor::filters {

// The program and arguments a filter starts for one occurrence. The command
// is split as Windows splits a command line (blanks separate, double quotes
// group, \" is a quote); then, in each argument but never in the program,
// every occurrence of the substitution text (with case, left to right, not
// overlapping) is replaced by the line. The line is data: whatever it holds
// (quotes, blanks, & | ; $(...) %VAR%) stays inside the argument it went into.
// A line too long for the system to take as (part of) an argument is cut to
// the longest start of it that fits, so that the command still starts.
QStringList filterCommand(const QString& command, const QString& subCharacters, const QString& line);
// The same with the command already split into its words.
QStringList filterCommand(QStringList words, const QString& subCharacters, const QString& line);

// The line of an occurrence as it goes into a command: its text without
// leading and trailing blanks (space characters only), each NUL character a
// blank.
QString lineArgument(QStringView line);

}  // namespace pellicor::filters
