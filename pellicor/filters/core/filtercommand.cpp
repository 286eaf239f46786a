#include "pellicor/filters/core/filtercommand.h"

#include "platform/core/process.h"

namespace pellicor::filters {

QStringList filterCommand(const QString& command, const QString& subCharacters, const QString& line)
{
    QStringList words = platform::process::splitCommandLine(command);
    if (subCharacters.isEmpty())
        return words;
    for (qsizetype i = 1; i < words.size(); ++i)
        words[i].replace(subCharacters, line, Qt::CaseSensitive);
    return words;
}

QString lineArgument(QStringView line)
{
    // A program's argument ends at its first NUL: a NUL of the log goes in as
    // a blank, so that the rest of the line still reaches the program.
    QString text = line.toString();
    text.replace(QChar(0), QLatin1Char(' '));
    line = text;
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && line.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && line.at(last - 1) == QLatin1Char(' '))
        --last;
    return line.mid(first, last - first).toString();
}

}  // namespace pellicor::filters
