// The history writer: one time-stamped entry appended at the end of the
// history log, in the caller's colour and weight.
#include "quorvane/support/history.h"

#include <QDateTime>
#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/ui/richtextbox.h"
#include "platform/ui/wincolor.h"
#include "quorvane/support/mainform.h"

namespace modQuorvane {

QString HistoryTimeStamp()
{
    // Abbreviated month, day without a leading zero, 12-hour clock with two
    // digits, AM or PM, then two blanks.
    return QLocale::system().toString(QDateTime::currentDateTime(), QStringLiteral("MMM d yyyy hh:mm:ss AP")) +
           QStringLiteral("  ");
}

void WriteHistory(const QString& text, bool bold, std::uint32_t color)
{
    MainForm* form = mainForm();
    platform::ui::RichTextBox* log = form ? form->historyLog() : nullptr;
    if (!log)
        return;
    log->setSelStart(log->textLength());
    log->setSelLength(0);
    log->setSelFontName(QStringLiteral("Courier New"));
    log->setSelFontSize(8);
    log->setSelUnderline(false);
    log->setSelItalic(false);
    log->setSelColor(platform::ui::fromWinColor(HeadingColor));
    log->setSelBold(true);
    log->setSelText(QStringLiteral("\r\n") + HistoryTimeStamp());
    log->setSelColor(platform::ui::fromWinColor(color));
    log->setSelBold(bold);
    log->setSelText(text);
    log->setSelColor(Qt::black);
    log->setSelBold(false);
}

void WriteHistoryLines(const QStringList& texts, bool bold, std::uint32_t color)
{
    MainForm* form = mainForm();
    platform::ui::RichTextBox* log = form ? form->historyLog() : nullptr;
    if (!log || texts.isEmpty())
        return;
    // The first entry and the last go through the writer itself: the first
    // gives the formats of a stamp and of a text, the last leaves the
    // insertion point and its format as every entry does. The ones between
    // are inserted with those formats in one edit.
    WriteHistory(texts.first(), bold, color);
    const QString& head = texts.first();
    if (head.isEmpty() || head.contains(QLatin1Char('\n')) || head.contains(QLatin1Char('\r'))) {
        // The first entry's block does not hold a stamp and a text to take the formats from.
        for (qsizetype i = 1; i < texts.size(); ++i)
            WriteHistory(texts.at(i), bold, color);
        return;
    }
    if (texts.size() == 1)
        return;
    if (texts.size() > 2) {
        // The entry's block: the stamp's run first, the text's run last (one
        // run when both have one format).
        QTextCharFormat stampFormat;
        QTextCharFormat textFormat;
        const QTextBlock last = log->document()->lastBlock();
        bool first = true;
        for (auto it = last.begin(); !it.atEnd(); ++it) {
            if (first)
                stampFormat = it.fragment().charFormat();
            textFormat = it.fragment().charFormat();
            first = false;
        }
        QTextCursor cursor(log->document());
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        QString stamp;
        qint64 stampSecond = -1;
        for (qsizetype i = 1; i + 1 < texts.size(); ++i) {
            const qint64 second = QDateTime::currentSecsSinceEpoch();
            if (second != stampSecond) {
                stamp = HistoryTimeStamp();
                stampSecond = second;
            }
            cursor.insertText(QStringLiteral("\n") + stamp, stampFormat);
            QString text = texts.at(i);
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            cursor.insertText(text, textFormat);
        }
        cursor.endEditBlock();
    }
    WriteHistory(texts.last(), bold, color);
}

}  // namespace modQuorvane
