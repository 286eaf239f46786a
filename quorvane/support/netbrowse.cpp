// Network browsing: the node tree filled from the output of NET VIEW, the
// domains under the network root and the nodes under a domain.
#include "quorvane/support/netbrowse.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include "platform/ui/doevents.h"
#include "platform/ui/treeview.h"
#include "platform/ui/wincolor.h"
#include "quorvane/support/history.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/netview.h"
#include "quorvane/support/report.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/shelljob.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

namespace modQuorvane {

namespace {

constexpr std::uint32_t DomainForeColor = 0x400000;
constexpr std::uint32_t NodeForeColor = 0x800000;
constexpr qsizetype HistoryChunk = 200;

void setPointer(platform::ui::MousePointer pointer)
{
    if (MainForm* form = mainForm())
        form->setFormMousePointer(pointer);
}

void colourItem(platform::ui::TreeView* tree, QTreeWidgetItem* item, std::uint32_t foreColor)
{
    MainForm* form = mainForm();
    tree->setBackColor(item, form->destFrameBackColor());
    tree->setForeColor(item, platform::ui::fromWinColor(foreColor));
}

// The destination nodes, as they stand.
QSet<QString> selectedEntries()
{
    const QStringList nodes = mainForm()->destinationNodes();
    return QSet<QString>(nodes.begin(), nodes.end());
}

// A browsing failure: a box and a history entry interactively; unattended
// an event-log entry, and the program ends. The window is left idle.
void reportBrowseFailure(const QString& text, const QString& boxTitle)
{
    Box(text, platform::ui::msg::Critical, boxTitle);
    EndIfUnattended();
    WriteHistory(text, true, ErrorColor);
    if (MainForm* form = mainForm())
        form->setStatusText(QStringLiteral("Ready."));
    setPointer(platform::ui::MousePointer::Default);
}

}  // namespace

bool IsValidNodeName(const QString& name)
{
    // A name that begins with "-" would reach ping and tracert as an option.
    static const QRegularExpression pattern(QStringLiteral("^\\\\\\\\[A-Za-z0-9._][A-Za-z0-9._-]*$"));
    return pattern.match(name).hasMatch();
}

QString NodeListingCommand(const QString& domain)
{
    QString literal = domain;
    literal.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QStringLiteral("@NET VIEW /DOMAIN:\"") + literal + QStringLiteral("\">") +
           ShellOutputFile();
}

void GetNetDomains()
{
    MainForm* form = mainForm();
    // Another listing asked for meanwhile (from a click handled during the
    // waits) is not started.
    const RunGuard browsing(RunKind::Browsing);
    if (!form || !browsing.started())
        return;
    platform::ui::TreeView* tree = form->nodeTree();

    const QString getting = QStringLiteral("Getting Domains...");
    form->setStatusText(getting);
    WriteHistory(getting, true, HeadingColor);

    ShellJob job;
    QString error;
    if (!job.start(QStringLiteral("@NET VIEW /DOMAIN>") + ShellOutputFile(), &error)) {
        reportBrowseFailure(error, QStringLiteral("GetNetDomains"));
        return;
    }
    const ShellJob::Poll result = job.waitForMarker();
    if (result == ShellJob::Poll::Failed) {
        reportBrowseFailure(QStringLiteral("Can't open ") + ShellOutputFile() + QStringLiteral("\r\n") +
                                job.failure(),
                            QStringLiteral("GetNetDomains"));
        return;
    }
    if (result == ShellJob::Poll::Cut) {
        reportBrowseFailure(QStringLiteral("Command failed (NET VIEW /DOMAINS).\r\n") + job.failure(), FormCaption());
        return;
    }
    if (result != ShellJob::Poll::Marker) {
        reportBrowseFailure(QStringLiteral("Command timed out (NET VIEW /DOMAINS)."), FormCaption());
        return;
    }
    // A listing that failed is no empty network: say so, as a failed listing
    // of nodes does, and leave the tree as it was.
    const QString& output = job.text();
    for (const QString& line : output.split(QStringLiteral("\r\n"))) {
        if (netview::isBrowseFailure(line)) {
            WriteHistory(QStringLiteral("Can't Browse Network"), true, ErrorColor);
            WriteHistory(output, false, OutputColor);
            form->setStatusText(QStringLiteral("Ready."));
            setPointer(platform::ui::MousePointer::Default);
            return;
        }
    }

    tree->clearNodes();
    QTreeWidgetItem* root =
        tree->addNode(nullptr, QStringLiteral("ROOT"), QStringLiteral("Microsoft Windows Network"), 11, 11);
    colourItem(tree, root, DomainForeColor);
    root->setExpanded(true);

    int count = 0;
    for (const QString& domain : netview::domainNames(job.text())) {
        QTreeWidgetItem* item = tree->addNode(root, domain, domain, 3);
        if (!item)
            continue;
        colourItem(tree, item, DomainForeColor);
        WriteHistory(domain, false, OutputColor);
        ++count;
    }

    const QString shows = QStringLiteral("Network shows ") + QLocale::system().toString(count) +
                          QStringLiteral(" Windows Domain") + (count > 1 ? QStringLiteral("s.") : QStringLiteral("."));
    form->setStatusText(shows);
    WriteHistory(shows, false, OutputColor);
    setPointer(platform::ui::MousePointer::Default);
    platform::ui::DoEvents();
}

void GetNetNeighborhood(QString domain)
{
    MainForm* form = mainForm();
    // Another listing asked for meanwhile (from a click handled during the
    // waits) is not started.
    const RunGuard browsing(RunKind::Browsing);
    if (!form || domain.isEmpty() || !browsing.started())
        return;
    platform::ui::TreeView* tree = form->nodeTree();

    form->setStatusText(QStringLiteral("Getting Nodes..."));
    WriteHistory(QStringLiteral("Getting Nodes in ") + domain + QStringLiteral("..."), true, HeadingColor);

    if (!netview::isListableDomain(domain)) {
        WriteHistory(QStringLiteral("Can't list the nodes of ") + domain +
                         QStringLiteral(": a domain name may not hold a double quote or a line break."),
                     true, ErrorColor);
        form->setStatusText(QStringLiteral("Ready."));
        return;
    }

    ShellJob job;
    QString error;
    if (!job.start(NodeListingCommand(domain), &error)) {
        reportBrowseFailure(error, QStringLiteral("GetNetNeighborhood"));
        return;
    }

    QTreeWidgetItem* domainItem = nullptr;
    qsizetype listed = 0;  // the part of the job's text whose lines have been listed
    for (;;) {
        // Each try pauses first, then reads what the command wrote so far.
        if (!job.finishedByOther() && !job.pause()) {
            reportBrowseFailure(QStringLiteral("Command timed out (NET VIEW)."), FormCaption());
            return;
        }
        const ShellJob::Poll result = job.finishedByOther() ? job.lastPoll() : job.poll();
        if (result == ShellJob::Poll::Failed) {
            reportBrowseFailure(QStringLiteral("Can't open ") + ShellOutputFile() +
                                    QStringLiteral("\r\n") + job.failure(),
                                QStringLiteral("GetNetNeighborhood"));
            return;
        }
        if (result == ShellJob::Poll::Missing) {
            if (job.finishedByOther()) {
                reportBrowseFailure(QStringLiteral("Command timed out (NET VIEW)."), FormCaption());
                return;
            }
            continue;
        }

        // Each reading lists the lines it added to the job's text, once: the
        // job takes only whole lines, so a name is never listed cut. The
        // nodes go into the tree and their names into the history in
        // slices, the window handling its events between two: the tree and
        // the selected list may change meanwhile and are looked at again.
        const QStringList lines = job.text().mid(listed).split(QStringLiteral("\r\n"));
        listed = job.text().size();
        platform::ui::SlicedYield yield(state().Timings.SliceMs);
        QSet<QString> selected;
        QStringList named;  // names not written to the history yet
        const auto writeNamed = [&named] {
            WriteHistoryLines(named, false, OutputColor);
            named.clear();
        };
        for (const QString& line : lines) {
            // The history takes its entries a few hundred at a time: a
            // slice's worth of them would keep the window waiting.
            if (named.size() >= HistoryChunk)
                writeNamed();
            if (yield.due()) {
                writeNamed();
                yield();
                domainItem = tree->node(domain);
                selected = selectedEntries();
            }
            if (netview::isBrowseFailure(line)) {
                writeNamed();
                form->setFormMousePointer(platform::ui::MousePointer::Hourglass);
                form->setStatusText(QStringLiteral("Working..."));
                WriteHistory(QStringLiteral("Can't Browse Network"), true, ErrorColor);
                WriteHistory(ShellPipe(QStringLiteral("net view")), false, OutputColor);
                form->setFormMousePointer(platform::ui::MousePointer::Default);
                form->setStatusText(QStringLiteral("Ready."));
                return;
            }
            const std::optional<QString> name = netview::nodeName(line);
            if (!name)
                continue;
            if (!IsValidNodeName(*name)) {
                writeNamed();
                WriteHistory(QStringLiteral("Not a valid node name: ") + *name, true, ErrorColor);
                continue;
            }
            if (domainItem && !tree->node(*name)) {
                tree->addNode(domainItem, *name, *name, selected.contains(*name) ? 5 : 4, 0,
                              [tree](QTreeWidgetItem* item) { colourItem(tree, item, NodeForeColor); });
            }
            named.append(*name);
        }
        writeNamed();
        // The listing is complete when the batch's marker line closes it;
        // one that stops short of it is never taken for the whole.
        if (result == ShellJob::Poll::Marker)
            break;
        if (result == ShellJob::Poll::Cut) {
            reportBrowseFailure(QStringLiteral("Command failed (NET VIEW).\r\n") + job.failure(), FormCaption());
            return;
        }
        if (job.finishedByOther()) {
            reportBrowseFailure(QStringLiteral("Command timed out (NET VIEW)."), FormCaption());
            return;
        }
    }

    domainItem = tree->node(domain);
    const int nodes = domainItem ? domainItem->childCount() : 0;
    const QString has = QStringLiteral("Domain ") + domain + QStringLiteral(" has ") +
                        QLocale::system().toString(nodes) + QStringLiteral(" nodes.");
    form->setStatusText(has);
    WriteHistory(has, false, OutputColor);
}

}  // namespace modQuorvane
