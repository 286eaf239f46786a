// Handing work to the shell: the shell's operations on a file or folder, and
// the quoting of a path for a console command line.
#include "quorvane/support/cmdline.h"

#include "platform/core/shell.h"
#include "quorvane/support/history.h"
#include "quorvane/support/report.h"

namespace modQuorvane {

int CallShellExecute(const QString& operation, const QString& path, QString* reason)
{
    // The shell's result goes to the caller unchanged, an error value too:
    // the callers decide what it means for them.
    return platform::shell::execute(operation, path, reason);
}

QString MakeDosPath(const QString& path)
{
    // A quote or a control character in a name would end the quoting and let
    // the rest of the name act on the command line.
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c.category() == QChar::Other_Control) {
            WriteHistory(QStringLiteral("MakeDosPath: the path holds a double quote or a control character: ") + path,
                         true, ErrorColor);
            return {};
        }
    }
    // Every component stands between double quotes, the backslashes outside
    // them; the path's first character is always written as a backslash. A
    // percent sign is doubled: a batch line reads "%%" as one "%".
    QString result = QStringLiteral("\\\"");
    for (qsizetype i = 1; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('\\')) {
            result += QLatin1String("\"\\");
            if (i != path.size() - 1)
                result += QLatin1Char('"');
        } else if (c == QLatin1Char('%')) {
            result += QLatin1String("%%");
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace modQuorvane
