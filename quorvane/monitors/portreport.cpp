// The port report: the sample's table written after its header, two lines a
// port, with the foreign addresses and executables as links.
#include <QAction>
#include <QLocale>

#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "quorvane/monitors/monitorui.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using namespace monitors::netstat;

namespace monitors {

void PortMonitor::ShowPortReport()
{
    if (!running_) {
        StopPortMonitor();
        return;
    }
    const bool executables = controls_.executables->isChecked();
    const QString crlf = QStringLiteral("\r\n");
    Insertion out(controls_.composer->document());
    out.font(QStringLiteral("Courier New")).size(8);
    auto heading = [&out] { out.color(DarkBlue).bold(true).italic(true); };
    auto plain = [&out] { out.color(Qt::black).bold(false).italic(false).underline(false); };

    out.text(crlf);
    // The columns stand at tab stops 0.5 inch apart, 7.5 cells of the report's
    // 8-point fixed-pitch font: the spacing the headings, the tab counts and
    // the padded fields below are laid out for. The view's own default stops
    // would put "State" over the foreign addresses.
    out.tabStops(7.5, 24);
    heading();
    out.underline(true).text(QStringLiteral("_") + QString(9, QLatin1Char('\t')) + crlf).underline(false);
    out.text(executables ? QStringLiteral("Protocol\t\tState\t\t\tPID\tExecutable") : QStringLiteral("Protocol\t\tState"));
    out.text(crlf);
    out.underline(true).text(QStringLiteral("Local Address\t\tForeign Address\t\t\t\t") + crlf);
    plain();
    history_->setToolTip(QStringLiteral("Click on an Address to show it's properties"));

    qint64 count = 0;
    // The report yields as it goes: it writes the table as it was when it began.
    const PortTable table = table_;
    // Rows with an empty protocol are passed over, not taken as the end.
    for (const PortRow& row : table) {
        if (row[Protocol].isEmpty())
            continue;
        if (!IsKnownProtocol(row[Protocol])) {
            QStringList cells(row.begin(), row.end());
            out.text(cells.join(QLatin1Char('\t')) + QStringLiteral(" ") + crlf);
            continue;
        }
        ++count;
        out.text(row[Protocol] + QStringLiteral("\t\t\t"));
        out.text(row[monitors::netstat::State] + QStringLiteral("\t\t"));
        if (executables) {
            out.text(row[ProcessId].leftJustified(5) + QStringLiteral("\t"));
            out.color(LinkBlue).italic(true).underline(true).text(row[Executable].trimmed());
            if (!row[Executable].isEmpty())
                history_->setToolTip(QStringLiteral("Click on an Address or Executable Name to show it's properties"));
            platform::ui::DoEvents();
            plain();
            out.text(QStringLiteral("   "));
        }
        plain();
        out.text(crlf + row[LocalAddress].trimmed().leftJustified(20) + QStringLiteral("\t"));
        out.color(LinkBlue).underline(true).text(row[ForeignAddress]);
        plain();
        out.text(QStringLiteral(" ") + crlf);
    }

    window_.form->setStatusText(QStringLiteral("Found ") + QLocale::system().toString(count) +
                                (executables ? QStringLiteral(" Active IP Executables.") : QStringLiteral(" Bound IP Ports.")));
    platform::ui::DoEvents();
}

}  // namespace monitors
