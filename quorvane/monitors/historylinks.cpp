// Links in the history log while the port monitor runs: the view switch,
// the address links that offer the IP popup, the executable links that show
// a process's properties; and the IP popup's commands.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/core/commandline.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "quorvane/monitors/monitorui.h"
#include "quorvane/monitors/netstat/endpoint.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/monitors/properties.h"
#include "quorvane/support/history.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/psapi.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using namespace monitors::netstat;

namespace monitors {

namespace {

// The link attributes of a character format.
struct Look {
    bool determined = false;  // false: the selection spans several formats
    bool blue = false;
    bool underline = false;
    bool italic = false;
};

Look lookOf(const QTextCharFormat& format)
{
    Look look;
    look.determined = true;
    look.blue = format.foreground().color() == LinkBlue;
    look.underline = format.fontUnderline();
    look.italic = format.fontItalic();
    return look;
}

// The format at the caret after a click: that of the character before the
// caret; over a selection, undetermined unless every character has the same.
Look lookAtCaret(const QTextEdit& box)
{
    const QTextCursor caret = box.textCursor();
    if (!caret.hasSelection())
        return lookOf(caret.charFormat());
    QTextCursor each(box.document());
    each.setPosition(caret.selectionStart() + 1);
    const Look first = lookOf(each.charFormat());
    for (int position = caret.selectionStart() + 2; position <= caret.selectionEnd(); ++position) {
        each.setPosition(position);
        const Look next = lookOf(each.charFormat());
        if (next.blue != first.blue || next.underline != first.underline || next.italic != first.italic)
            return {};
    }
    return first;
}

// The span around a position of characters that are not stops, backwards
// and forwards.
struct Span {
    int start = 0;
    int end = 0;
};

Span spanAt(const QString& text, int position, const QString& stopsBack, const QString& stopsForward)
{
    Span span{position, position};
    while (span.start > 0 && !stopsBack.contains(text.at(span.start - 1)))
        --span.start;
    while (span.end < text.size() && !stopsForward.contains(text.at(span.end)))
        ++span.end;
    return span;
}

// The run of characters around the caret that carry a link's look: the link
// clicked, whatever characters it holds.
Span linkAt(const QTextDocument& document, int position, const Look& look)
{
    auto same = [&document, &look](int at) {
        QTextCursor cursor(const_cast<QTextDocument*>(&document));
        cursor.setPosition(at);
        const Look other = lookOf(cursor.charFormat());
        return other.blue == look.blue && other.underline == look.underline && other.italic == look.italic;
    };
    // A character at index i has the format the cursor reports at i + 1.
    const int length = document.characterCount() - 1;
    Span span{position, position};
    while (span.start > 0 && same(span.start))
        --span.start;
    while (span.end < length && same(span.end + 1))
        ++span.end;
    return span;
}

// A selection taken as text: line breaks, tabs and NUL characters dropped.
QString cleaned(QString text, bool dropBlanks = false)
{
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\t'));
    text.remove(QChar(0));
    if (dropBlanks)
        text.remove(QLatin1Char(' '));
    return text;
}

// How a click on an executable link ended.
enum class LinkEnd {
    Shown,   // the process box was shown: the status hint follows
    System,  // the local system box was shown: nothing follows
    Quiet,   // nothing to show (no process identifier in its field)
    Failed,  // the reason is in the text
};

// A click on an executable link: the process's properties, or the local
// system for "[System]".
LinkEnd executableClick(QWidget* owner, const QString& text, const Span& link, QString* failure)
{
    QString name = cleaned(text.mid(link.start, link.end - link.start));
    name.remove(QLatin1Char('['));
    name.remove(QLatin1Char(']'));
    if (name.trimmed().toUpper() == QLatin1String("SYSTEM")) {
        *failure = ShowLocalSystem(owner, name);
        return failure->isEmpty() ? LinkEnd::System : LinkEnd::Failed;
    }

    // The process identifier: the tab-separated field that ends at the tab
    // before the link.
    const int tab = link.start - 1;
    if (tab < 0 || text.at(tab) != QLatin1Char('\t'))
        return LinkEnd::Quiet;
    const Span field = spanAt(text, tab, QStringLiteral("\t"), QStringLiteral("\t"));
    const QString pidText = cleaned(text.mid(field.start, field.end - field.start), true);
    if (pidText.isEmpty())
        return LinkEnd::Quiet;
    qint64 pid = 0;
    if (!ProcessIdOf(pidText, &pid)) {
        *failure = QStringLiteral("Not a process identifier: ") + pidText;
        return LinkEnd::Failed;
    }
    const QString path = mPSAPI::FindExeName(pid);
    if (path.isEmpty()) {
        ShowProcessGone(owner, QString::number(pid), name);
        return LinkEnd::Shown;
    }
    *failure = ShowFileProperties(owner, pid, path);
    return failure->isEmpty() ? LinkEnd::Shown : LinkEnd::Failed;
}

// Starts a console window running a tool on the selected host: the command
// line the tool's item names, followed by the host, and only when the host is
// a plain host name or address (so that it stays one argument).
void hostConsole(const QString& host, const QString& handler, const QString& commandLine)
{
    if (!IsSafeHost(host)) {
        WriteHistory(handler + QStringLiteral(": Not a host name or address: ") + host, true, ErrorColor);
        return;
    }
    const platform::process::Started started = platform::process::startCommandLine(commandLine + host);
    if (!started.ok)
        WriteHistory(handler + QStringLiteral(": ") + started.error, true, ErrorColor);
}

}  // namespace

void PortMonitor::showIpPopup(const QString& host)
{
    selectedAddress_ = host;
    controls_.ipTrace->setText(QStringLiteral("Trace Route to ") + host);
    controls_.whois->setText(QStringLiteral("Whois ") + host);
    controls_.nsLookup->setText(QStringLiteral("Lookup ") + host);
    popUp(true);
}

void PortMonitor::showSincePopup(const QString& since)
{
    controls_.since->setText(since);
    popUp(false);
}

void PortMonitor::popUp(bool forHost)
{
    for (QAction* item :
         {controls_.ipTrace, controls_.ipSeparator1, controls_.whois, controls_.ipSeparator2, controls_.nsLookup})
        item->setVisible(forHost);
    controls_.since->setVisible(!forHost);
    controls_.ipPopup->exec(QCursor::pos());
}

void PortMonitor::historyClicked()
{
    if (!running_)
        return;
    platform::ui::RichTextBox* log = history_;
    const Look look = lookAtCaret(*log);
    const QString text = log->text();
    const int caret = log->textCursor().position();

    // The view link.
    if (look.determined && look.blue && look.underline && look.italic) {
        const Span word = spanAt(text, caret, QStringLiteral(" \t"), QStringLiteral(" \t"));
        const QString link = text.mid(word.start, word.end - word.start);
        if ((link == QLatin1String("Show_Report_View") && treeView_) ||
            (link == QLatin1String("Show_Tree_View") && !treeView_)) {
            ToggleMonitorTreeView();
            return;
        }
    }

    // An address link: the popup for its host.
    if (look.determined && look.blue && look.underline && !look.italic) {
        if (treeView_)
            return;
        const Span link = linkAt(*log->document(), caret, look);
        const QString host = EndpointHost(cleaned(text.mid(link.start, link.end - link.start)));
        if (host != QLatin1String("*") && !host.isEmpty()) {
            log->setSelStart(link.start);
            showIpPopup(host);
            return;
        }
    }

    // An executable link: "[name]" in italics.
    if (controls_.executables->isChecked() && look.determined && look.blue && look.underline && look.italic) {
        const Span link = linkAt(*log->document(), caret, look);
        if (text.mid(link.start, link.end - link.start).startsWith(QLatin1Char('['))) {
            log->setSelStart(link.start);
            QString failure;
            switch (executableClick(boxOwner(), text, link, &failure)) {
            case LinkEnd::Shown:
                break;
            case LinkEnd::Failed:
                WriteHistory(QStringLiteral("txtLog_Click: ") + failure, true, ErrorColor);
                [[fallthrough]];
            case LinkEnd::Quiet:
                platform::ui::DoEvents();
                [[fallthrough]];
            case LinkEnd::System:
                return;
            }
        }
    }

    window_.form->setStatusText(MonitorHint);
    platform::ui::DoEvents();
}

void PortMonitor::ToggleMonitorTreeView()
{
    clearSample();
    if (treeView_) {
        controls_.tree->hide();
        treeView_ = false;
    } else {
        treeView_ = true;
    }
    window_.layout();
    timerTick();
}

void PortMonitor::traceRoute()
{
    hostConsole(selectedAddress_, QStringLiteral("mnuIPTrace_Click"), QStringLiteral("cmd /T:71 /K tracert "));
}

void PortMonitor::whois()
{
    hostConsole(selectedAddress_, QStringLiteral("mnuWhois_Click"), QStringLiteral("cmd /T:71 /K whois.exe "));
}

void PortMonitor::nsLookup()
{
    hostConsole(selectedAddress_, QStringLiteral("mnuNSLookup_Click"), QStringLiteral("cmd /T:71 /K nslookup -debug "));
}

}  // namespace monitors
