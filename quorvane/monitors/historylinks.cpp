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
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/monitors/monitorui.h"
#include "quorvane/monitors/netstat/endpoint.h"
#include "quorvane/monitors/properties.h"
#include "quorvane/support/history.h"
#include "quorvane/support/psapi.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using namespace portmonitor;

namespace {

const QString MonitorHint = QStringLiteral("Click the Flashing Light Bulb to Stop Monitoring Local IP Ports ...");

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

void showIpPopup(frmQuorvane& form, const QString& host)
{
    state().SelectedIPAddress = host;
    form.mnuIPTrace->setText(QStringLiteral("Trace Route to ") + host);
    form.mnuWhois->setText(QStringLiteral("Whois ") + host);
    form.mnuNSLookup->setText(QStringLiteral("Lookup ") + host);
    for (QAction* item : {form.mnuIPTrace, form.sepIP1, form.mnuWhois, form.sepIP2, form.mnuNSLookup})
        item->setVisible(true);
    form.mnuSince->setVisible(false);
    form.mnuIPopup->exec(QCursor::pos());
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
LinkEnd executableClick(frmQuorvane& form, const QString& text, const Span& link, QString* failure)
{
    QString name = cleaned(text.mid(link.start, link.end - link.start));
    name.remove(QLatin1Char('['));
    name.remove(QLatin1Char(']'));
    if (name.trimmed().toUpper() == QLatin1String("SYSTEM")) {
        *failure = ShowLocalSystem(form, name);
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
        ShowProcessGone(form, QString::number(pid), name);
        return LinkEnd::Shown;
    }
    *failure = ShowFileProperties(form, pid, path);
    return failure->isEmpty() ? LinkEnd::Shown : LinkEnd::Failed;
}

// Starts a console window running a tool on the selected host: the command
// line the tool's item names, followed by the host, and only when the host is
// a plain host name or address (so that it stays one argument).
void hostConsole(const QString& handler, const QString& commandLine)
{
    const QString host = state().SelectedIPAddress;
    if (!IsSafeHost(host)) {
        WriteHistory(handler + QStringLiteral(": Not a host name or address: ") + host, true, ErrorColor);
        return;
    }
    const platform::process::Started started = platform::process::startCommandLine(commandLine + host);
    if (!started.ok)
        WriteHistory(handler + QStringLiteral(": ") + started.error, true, ErrorColor);
}

}  // namespace

void frmQuorvane::txtLog_Click()
{
    modQuorvane::State& s = state();
    if (!s.MonitorRunning)
        return;
    const Look look = lookAtCaret(*txtLog);
    const QString text = txtLog->text();
    const int caret = txtLog->textCursor().position();

    // The view link.
    if (look.determined && look.blue && look.underline && look.italic) {
        const Span word = spanAt(text, caret, QStringLiteral(" \t"), QStringLiteral(" \t"));
        const QString link = text.mid(word.start, word.end - word.start);
        if ((link == QLatin1String("Show_Report_View") && s.MonitorView) ||
            (link == QLatin1String("Show_Tree_View") && !s.MonitorView)) {
            ToggleMonitorTreeView();
            return;
        }
    }

    // An address link: the popup for its host.
    if (look.determined && look.blue && look.underline && !look.italic) {
        if (s.MonitorView)
            return;
        const Span link = linkAt(*txtLog->document(), caret, look);
        const QString host = EndpointHost(cleaned(text.mid(link.start, link.end - link.start)));
        if (host != QLatin1String("*") && !host.isEmpty()) {
            txtLog->setSelStart(link.start);
            showIpPopup(*this, host);
            return;
        }
    }

    // An executable link: "[name]" in italics.
    if (mnuNetstatB->isChecked() && look.determined && look.blue && look.underline && look.italic) {
        const Span link = linkAt(*txtLog->document(), caret, look);
        if (text.mid(link.start, link.end - link.start).startsWith(QLatin1Char('['))) {
            txtLog->setSelStart(link.start);
            QString failure;
            switch (executableClick(*this, text, link, &failure)) {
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

    setStatusText(MonitorHint);
    platform::ui::DoEvents();
}

void frmQuorvane::ToggleMonitorTreeView()
{
    modQuorvane::State& s = state();
    ClearSample(*this);
    if (s.MonitorView) {
        NetView->hide();
        s.MonitorView = false;
    } else {
        s.MonitorView = true;
    }
    Form_Resize();
    IPMonitor_Timer();
}

void frmQuorvane::mnuIPTrace_Click()
{
    hostConsole(QStringLiteral("mnuIPTrace_Click"), QStringLiteral("cmd /T:71 /K tracert "));
}

void frmQuorvane::mnuWhois_Click()
{
    hostConsole(QStringLiteral("mnuWhois_Click"), QStringLiteral("cmd /T:71 /K whois.exe "));
}

void frmQuorvane::mnuNSLookup_Click()
{
    hostConsole(QStringLiteral("mnuNSLookup_Click"), QStringLiteral("cmd /T:71 /K nslookup -debug "));
}

void frmQuorvane::mnuSince_Click()
{
    // The since line only shows its text.
}
