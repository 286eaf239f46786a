/*
 * Prints lists through the string overload and strings as UTF-8 through the byte overload, so
 * quoting happens in one place. GoogleTest finds these functions by argument-dependent lookup.
 */
#include "common/qtprint.h"

void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"';
    for (const char c : bytes) {
        if (c == '\r')
            *os << "\\r";
        else if (c == '\n')
            *os << "\\n\"\n\"";
        else
            *os << c;
    }
    *os << '"';
}

void PrintTo(const QString& text, std::ostream* os)
{
    PrintTo(text.toUtf8(), os);
}

void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            *os << ", ";
        PrintTo(list.at(i), os);
    }
    *os << '}';
}
