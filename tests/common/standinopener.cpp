/*
 * Writes a shell script that appends its first argument to a file beside itself, and points
 * QUORVANE_OPENER at the script until destruction. targets() reads that same file back.
 */
#include "common/standinopener.h"

#include <QFile>

#include "common/tempworld.h"

StandInOpener::StandInOpener(const QString& folder, int exitCode, int delayMs)
    : path_(folder + QStringLiteral("/stand-in opener")),
      hadOpener_(qEnvironmentVariableIsSet("QUORVANE_OPENER")),
      opener_(qgetenv("QUORVANE_OPENER"))
{
    // The script's sleep counts in seconds, so 300 ms becomes "0.300".
    const QByteArray seconds = QByteArray::number(delayMs / 1000.0, 'f', 3);
    TempWorld::writeFile(path_, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.targets\"\nsleep " + seconds + "\nexit " +
                                    QByteArray::number(exitCode) + "\n");
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::remove(path_ + QStringLiteral(".targets"));
    qputenv("QUORVANE_OPENER", QFile::encodeName(path_));
}

StandInOpener::~StandInOpener()
{
    if (hadOpener_)
        qputenv("QUORVANE_OPENER", opener_);
    else
        qunsetenv("QUORVANE_OPENER");
}

QStringList StandInOpener::targets() const
{
    QStringList lines = QString::fromUtf8(TempWorld::readFile(path_ + QStringLiteral(".targets"))).split(QLatin1Char('\n'));
    // The newline after the last target leaves an empty final piece; a file not yet written also
    // splits into one.
    lines.removeLast();
    return lines;
}
