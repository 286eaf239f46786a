#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Parsing of one batch line as the command interpreter reads it: doubled
// percent signs, redirections, the command name and the arguments.
namespace platform::console {

// "%%" becomes "%"; nothing else is expanded. A line without "%%" is given
// back as it is, without a copy.
QString collapsePercents(QString line);

struct Redirection {
    int handle = 1;        // 1 standard output, 2 standard error
    bool append = false;   // ">>": append instead of truncating
    QString target;        // a Windows path, quotes removed (empty when duplicating)
    int duplicateOf = 0;   // "2>&1" / "1>&2": the handle whose destination is shared
    bool operator==(const Redirection&) const = default;
};

struct ParsedLine {
    QString command;                  // the line without its redirections, blanks trimmed
    QList<Redirection> redirections;  // in the order written
    bool syntaxError = false;         // a redirection without a target
};

// Takes the redirections out of a line: >file, >>file, 1>file, 1>>file,
// 2>file, 2>>file, 2>&1 and 1>&2, outside double quotes, anywhere on the line,
// with or without blanks after the operator. A target ends at a blank or an
// operator character outside quotes; its quotes are removed. A handle digit
// counts only when it starts a word ("echo a2>f" echoes "a2"). The
// redirections are cut out of the line given in place (std::move it in: a
// long line is then never copied).
ParsedLine parseRedirections(QString line);

// Splits a command text into its name (the first word) and the rest, which
// keeps its leading delimiter. "ECHO." and "ECHO:" end the name at the dot or
// colon, as the interpreter allows for ECHO. The rest is the command's own
// text, cut in place when the caller gives it up (std::move).
struct CommandText {
    QString name;
    QString rest;
};
CommandText splitCommandName(QString command);

// Splits arguments as the interpreter's commands read them: blanks separate,
// double quotes group and are removed ("\""\"A"\"B C"" is one argument
// \\A\B C). Quotes alone make an empty argument.
QStringList splitArguments(const QString& text);

// A Windows path made absolute against wincmd's current folder: forward
// slashes become backslashes; "C:\x" and "\\NODE\x" are kept; "\x" is on the
// current drive; a relative name is in the current folder.
QString absoluteWindowsPath(const QString& path);

// True for the null device name NUL (any case).
bool isNullDevice(const QString& target);

}  // namespace platform::console
