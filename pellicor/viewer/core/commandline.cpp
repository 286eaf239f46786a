/*
 * Sorts each argument into help, settings or path, testing in that order, and gathers the outcome
 * in one CommandLine. Bad settings are collected as text instead of stopping the parse, so the
 * caller gets a usable interval either way.
 */
#include "pellicor/viewer/core/commandline.h"

#include <cmath>

namespace pellicor::viewer {

namespace {

const QString PollKey = QStringLiteral("/POLL");

bool isHelp(const QString& argument)
{
    const QString upper = argument.toUpper();
    return upper == QLatin1String("HELP") || upper == QLatin1String("/HELP") || upper == QLatin1String("/?") ||
           upper == QLatin1String("?");
}

bool isSetting(const QString& argument)
{
    // The prefix alone decides: "/POLLS=5" counts as a setting and ends up in rejected, not in the
    // path.
    return argument.trimmed().startsWith(PollKey, Qt::CaseInsensitive);
}

// One "/POLL=value" setting; false when it is not one with a valid value.
bool readSetting(const QString& setting, int* interval)
{
    const qsizetype equals = setting.indexOf(QLatin1Char('='));
    if (equals < 0 || setting.left(equals).trimmed().toUpper() != PollKey)
        return false;
    bool ok = false;
    const double value = setting.mid(equals + 1).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    // Rounding precedes the range check: 0.6 becomes 1 and is accepted, 0.4 becomes 0 and is
    // refused.
    const double rounded = std::nearbyint(value);
    if (rounded < CommandLine::MinPollInterval || rounded > CommandLine::MaxPollInterval)
        return false;
    *interval = static_cast<int>(rounded);
    return true;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    QStringList pathParts;
    for (const QString& argument : arguments) {
        if (isHelp(argument)) {
            line.help = true;
        } else if (isSetting(argument)) {
            for (const QString& setting : argument.split(QLatin1Char(';'))) {
                if (setting.trimmed().isEmpty())
                    continue;
                // A refused setting leaves the interval from an earlier valid one, or the default.
                if (!readSetting(setting, &line.pollInterval))
                    line.rejected.append(setting.trimmed());
            }
        } else {
            pathParts.append(argument);
        }
    }
    line.path = pathParts.join(QLatin1Char(' ')).remove(QLatin1Char('"'));
    return line;
}

bool isConfigurationPath(const QString& path)
{
    // Five characters leave room for one after the extension, as in "a.pcr1".
    return path.right(5).toUpper().contains(QLatin1String(".PCR"));
}

}  // namespace pellicor::viewer
