#include "pellicor/filters/core/filtercommand.h"

#include <algorithm>

#include "platform/core/process.h"

namespace pellicor::filters {

namespace {

// Bytes of a text in UTF-8, the form arguments take.
qsizetype encodedSize(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

// The start of a text that takes at most this many bytes, never half a character.
QString prefixOfSize(QStringView text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode());
        const qsizetype size = c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
        if (used + size > bytes)
            break;
        used += size;
        i += pair ? 2 : 1;
    }
    return text.left(i).toString();
}

// How often the substitution text stands in a word, left to right, not overlapping.
qsizetype uses(const QString& word, const QString& subCharacters)
{
    qsizetype count = 0;
    for (qsizetype at = word.indexOf(subCharacters); at >= 0; at = word.indexOf(subCharacters, at + subCharacters.size()))
        ++count;
    return count;
}

// The longest line (in bytes) that the words can take where the substitution
// text stands, within the room the system gives the arguments.
qsizetype lineRoom(const QStringList& words, const QString& subCharacters, const platform::process::ArgumentRoom& room)
{
    const qsizetype subBytes = encodedSize(subCharacters);
    qsizetype fixedTotal = 0;
    qsizetype lineUses = 0;
    qsizetype most = room.perArgument;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const qsizetype n = i == 0 ? 0 : uses(words.at(i), subCharacters);
        const qsizetype fixed = encodedSize(words.at(i)) - n * subBytes;
        fixedTotal += fixed + 1 + qsizetype(sizeof(char*));
        lineUses += n;
        if (n > 0)
            most = std::min(most, (room.perArgument - fixed) / n);
    }
    if (lineUses > 0)
        most = std::min(most, (room.total - fixedTotal) / lineUses);
    return std::max<qsizetype>(most, 0);
}

}  // namespace

QStringList filterCommand(const QString& command, const QString& subCharacters, const QString& line)
{
    return filterCommand(platform::process::splitCommandLine(command), subCharacters, line);
}

QStringList filterCommand(QStringList words, const QString& subCharacters, const QString& line)
{
    if (subCharacters.isEmpty())
        return words;
    // A line longer than the system takes in an argument is cut to fit: the
    // command still starts, with the start of the line.
    QString fitted = line;
    const platform::process::ArgumentRoom room = platform::process::argumentRoom();
    const qsizetype most = lineRoom(words, subCharacters, room);
    // No character takes less than a byte, so only the first bytes' worth can count.
    if (fitted.size() > most || encodedSize(fitted) > most)
        fitted = prefixOfSize(QStringView(line).left(std::min(line.size(), most)), most);
    for (qsizetype i = 1; i < words.size(); ++i)
        words[i].replace(subCharacters, fitted, Qt::CaseSensitive);
    return words;
}

QString lineArgument(QStringView line)
{
    // A program's argument ends at its first NUL: a NUL of the log goes in as
    // a blank (and so is trimmed at the ends), so that the rest of the line
    // still reaches the program.
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QChar(0); };
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && blank(line.at(first)))
        ++first;
    while (last > first && blank(line.at(last - 1)))
        --last;
    QString text = line.mid(first, last - first).toString();
    text.replace(QChar(0), QLatin1Char(' '));
    return text;
}

}  // namespace pellicor::filters
