// The history writer: one time-stamped entry appended at the end of the
// history log, in the caller's colour and weight.
#include <QDateTime>
#include <QLocale>

#include "platform/ui/richtextbox.h"
#include "platform/ui/wincolor.h"
#include "quorvane/support/modquorvane.h"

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

}  // namespace modQuorvane
