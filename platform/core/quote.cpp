/*
 * Cuts an overlong line for display and appends its full length, in UTF-16 units, with digits
 * grouped as the system locale groups them.
 */
#include "platform/core/quote.h"

#include <QLocale>

namespace platform::text {

QString quoteLine(const QString& line, qsizetype limit)
{
    if (line.size() <= limit)
        return line;
    qsizetype cut = limit < 0 ? 0 : limit;
    if (cut > 0 && line.at(cut - 1).isHighSurrogate() && line.at(cut).isLowSurrogate())
        --cut;
    return line.left(cut) + QStringLiteral("\u2026 (") + QLocale::system().toString(line.size()) +
           QStringLiteral(" characters)");
}

}  // namespace platform::text
