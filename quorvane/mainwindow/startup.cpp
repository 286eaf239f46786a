// Start-up and shutdown of the main window, its balloon tooltips, and the
// common reset at the end of an operation.
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "platform/core/capabilities.h"
#include "platform/core/process.h"
#include "platform/core/termination.h"
#include "platform/ui/balloontip.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"
#include "quorvane/copyengine/copyrunner.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/monitors/netstat/porttable.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/identity.h"
#include "quorvane/support/netbrowse.h"
#include "quorvane/support/report.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"
#include "quorvane/support/tooltips.h"

using namespace modQuorvane;

namespace {

// The operating-system line of "ver": its first two characters dropped, then
// cut after the first "]" (an empty text when there is none).
QString versionLine(const QString& output)
{
    const QString rest = output.mid(2);
    const qsizetype bracket = rest.indexOf(QLatin1Char(']'));
    return bracket < 0 ? QString() : rest.left(bracket + 1);
}

}  // namespace

void frmQuorvane::Form_Load()
{
    State& s = state();
    setWindowTitle(ProgramTitle());
    ParseCommandLine();
    SetBackColor(false, 0xFFFFFF);
    CreateCopyPathRoot(RootStyle::StartUp);

    // The start-up size, centred, 120 twips above the screen's centre.
    setTwipsSizeOuter();
    platform::ui::setTwipsLeft(txtLog, 120);
    platform::ui::setTwipsTop(txtLog, 240);
    platform::ui::setTwipsLeft(tvwCopyPath, 120);
    platform::ui::setTwipsTop(tvwCopyPath, 360);
    platform::ui::setTwipsLeft(DestFrame, 120);
    platform::ui::setTwipsTop(DestFrame, 2040);
    StatusBar1->setPanelText(3, QLocale::system().toString(QDate::currentDate(), QStringLiteral("dddd, MMM d yyyy")));

    show();
    // The frame is known once the window is on the screen: the outer size
    // and the position are set again with it.
    setTwipsSizeOuter();
    Form_Resize();
    platform::ui::DoEvents();

    RequestPendingDialog& pending = s.RequestPending;
    pending.title = ProgramTitle() + QStringLiteral(": Pending WMI Request");
    pending.timeoutMs = 20000;
    pending.text = QStringLiteral("The WMI service on the remote node is not responding.");

    s.LocalNodeName = GetLocalComputerName();
    s.LocalUserName = GetWindowsUserName();
    s.LocalOSVersion = versionLine(ShellPipe(QStringLiteral("ver ")));

    mnuNetstatB->setEnabled(
        monitors::netstat::ExecutablesModeAvailable(s.LocalOSVersion, platform::capabilities::netstatNamesExecutables()));

    txtLog->setRightMargin(65535);
    txtLog->setText(QString());
    txtLog->setSelStart(txtLog->textLength());
    WriteBanner(8);

    planPanel_->setAllNodes(false);
    SetupToolTips();

    if (!InitWNetErrors())
        platform::process::endProgram(1);

    setFormMousePointer(platform::ui::MousePointer::Hourglass);
    platform::ui::DoEvents();
    GetNetDomains();
    setFormMousePointer(platform::ui::MousePointer::Default);
    platform::ui::DoEvents();
}

void frmQuorvane::setTwipsSizeOuter()
{
    // The start-up size is the outer size, frame included.
    const int width = platform::ui::toPixelsX(StartWidth);
    const int height = platform::ui::toPixelsY(StartHeight);
    const int frameWidth = frameGeometry().width() - geometry().width();
    const int frameHeight = frameGeometry().height() - geometry().height();
    resize(qMax(1, width - frameWidth), qMax(1, height - frameHeight));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width) / 2,
             area.top() + (area.height() - height) / 2 - platform::ui::toPixelsY(120));
    }
}

void frmQuorvane::SetupToolTips()
{
    hwndTip = CreateTooltipWindow(this, true, false);
    if (hwndTip) {
        ActivateTooltip(hwndTip);
        SetTooltipBackColor(hwndTip, 0xFFFFFF);
        SetTooltipTextColor(hwndTip, 0);
        SetTooltipMaxWidth(hwndTip, 650);
        SetTooltipTitle(hwndTip, QStringLiteral("     Tessavolt   "), 1);
        const QString crlf = QStringLiteral("\r\n");
        AddTooltipTool(hwndTip, tvwNodes,
                       QStringLiteral("*  Click a Domain to refresh it's Nodes. ") + crlf + crlf +
                           QStringLiteral("*  Right Click a Domain to refresh Domains.") + crlf + crlf +
                           QStringLiteral("*  Click on a Node or select ranges of Nodes to copy Source Files to.") +
                           crlf + crlf + QStringLiteral("*  Right Click a Node to issue queries to it.") + crlf + crlf);
        AddTooltipTool(hwndTip, lstSelected, planPanel_->selectedNodesTooltip());
        AddTooltipTool(hwndTip, cmdGO, QStringLiteral("Press here to begin."));
        AddTooltipTool(hwndTip, DestFrame,
                       QStringLiteral("Double click on the Source Files list or Destination Nodes Frame to toggle "
                                      "Full List mode.") +
                           crlf);
        AddTooltipTool(hwndTip, SampleIndicator,
                       QStringLiteral("Click here to stop monitoring local IP ports.") + crlf + crlf +
                           QStringLiteral("Right Click to set the IP Port Monitor Update Interval.") + crlf);
        AddTooltipTool(
            hwndTip, tvwCopyPath,
            QStringLiteral("*  Drop Source Files or Folders here to copy them to all the Selected Nodes.") + crlf + crlf +
                QStringLiteral("*  Right Click an item to display it's properties.") + crlf + crlf +
                QStringLiteral("*  Select a range of Destination Folders or Source Files and drag them in order to ") +
                crlf +
                QStringLiteral("   modify default copy paths. Highlight and select a single Destination Folder to edit "
                               "it.") +
                crlf + crlf +
                QStringLiteral("*  Double click on the Source Files list or Destination Nodes Frame to toggle Full "
                               "List mode.") +
                crlf + crlf);
    }
    platform::ui::DoEvents();
}

bool frmQuorvane::Form_QueryUnload()
{
    State& s = state();
    portMonitor().stop();
    platform::ui::DoEvents();
    IPMonitor->stop();
    s.ShuttingDown = true;

    if (!s.CommandLineMode && cmdGO->isEnabled() && endingSignal_ != 0) {
        // Nobody is there to answer: the plan is left as it was last saved,
        // and standard error says so.
        std::fprintf(stderr, "%s: the plan was not saved: the program was asked to end (%s).\n",
                     ProgramTitle().toLocal8Bit().constData(),
                     platform::TerminationWatch::signalName(endingSignal_).toLocal8Bit().constData());
        std::fflush(stderr);
    } else if (!s.CommandLineMode && cmdGO->isEnabled()) {
        const int answer = platform::ui::msgBox(
            QStringLiteral("Save Current Configuration?"),
            platform::ui::msg::YesNoCancel | platform::ui::msg::Question, formCaption(), this);
        if (answer == platform::ui::msg::Cancel) {
            // The window stays open, and so nothing is shutting down.
            s.ShuttingDown = false;
            return false;
        }
        // A save that failed keeps the window open with its plan: the box
        // has told why, and the user may save elsewhere.
        if (answer == platform::ui::msg::Yes && !planPanel_->SaveConfigurationAs()) {
            s.ShuttingDown = false;
            return false;
        }
    }
    // A copy under way ends its copy log, saying why, before the program
    // ends; the copy it cut short leaves no partial file.
    copyRunner_->endRun(endingSignal_ != 0 ? QStringLiteral("The program was asked to end (%1).")
                                                 .arg(platform::TerminationWatch::signalName(endingSignal_))
                                           : QStringLiteral("The program was closed."));
    DeleteShellWorkFiles();
    copyRunner_->removeUnfinishedCopy();
    return true;
}

void frmQuorvane::mnuExit_Click()
{
    close();
}

void frmQuorvane::endSession(int signalNumber)
{
    // A second request while the first is being carried out changes nothing.
    if (endingSignal_ != 0)
        return;
    endingSignal_ = signalNumber;
    // The run under way stops as Abort stops it: nothing of it resumes while
    // the close handles its events.
    state().AbortRequested = true;
    // Every box that is open ends as its Cancel would, and none is shown any
    // more.
    platform::ui::endDialogs();
    if (state().CommandLineMode || !copyplan::configurationArgument(commandLine_).isEmpty())
        endUnattendedRun(signalNumber);
    // The close's own steps: the port monitor stopped, the work files and an
    // unfinished copy removed; the question it would ask is not asked.
    Form_QueryUnload();
    platform::process::endProgram(0);
}

void frmQuorvane::AbortProcessing()
{
    modQuorvane::AbortProcessing(cmdGO, cmdAbort);
}
