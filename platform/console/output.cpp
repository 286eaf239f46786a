/*
 * Encodes console text as UTF-8 and hands it to a device, with CR LF after each writeLine. Long
 * text goes out in bounded pieces, and writeLine passes it to write; short lines are joined with
 * their ending first, so they take a single device write. Escaping is separate: callers run names
 * through printableName before writing them.
 */
#include "platform/console/output.h"

#include <QFileDevice>

namespace platform::console {

namespace {

// The characters encoded and written at a time.
constexpr qsizetype Piece = 64 * 1024;

}  // namespace

void write(QIODevice& device, QStringView text)
{
    while (text.size() > Piece) {
        // A piece never ends between the two halves of a surrogate pair.
        qsizetype size = Piece;
        if (text.at(size - 1).isHighSurrogate())
            --size;
        // A failed write drops the rest of the text, and the caller is not told.
        if (device.write(text.first(size).toUtf8()) < 0)
            return;
        text = text.sliced(size);
    }
    device.write(text.toUtf8());
}

void writeLine(QIODevice& device, QStringView text)
{
    if (text.size() > Piece) {
        write(device, text);
        device.write("\r\n", 2);
        return;
    }
    QByteArray line = text.toUtf8();
    line.append("\r\n", 2);
    device.write(line);
}

QString printableName(const QString& name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        const bool control = category == QChar::Other_Control || category == QChar::Other_Format ||
                             category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
        if (c == u'\\')
            shown += QStringLiteral("\\\\");
        else if (!control)
            shown += c;
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c == u'\t')
            shown += QStringLiteral("\\t");
        else
            shown += (c.unicode() < 0x100 ? QStringLiteral("\\x") : QStringLiteral("\\u")) +
                     QString::number(c.unicode(), 16).toUpper().rightJustified(c.unicode() < 0x100 ? 2 : 4, u'0');
    }
    return shown;
}

void flush(QIODevice& device)
{
    if (auto* file = qobject_cast<QFileDevice*>(&device))
        file->flush();
}

}  // namespace platform::console
