// Save Configuration, Get Configuration and the configuration file's load
// into the window: the copy plan, the selected nodes, the background colour
// and the run options.
#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include "appversion.h"
#include "platform/core/eventlog.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/quote.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "platform/ui/wincolor.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/copyplan/copyplanpanel.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/support/history.h"
#include "quorvane/support/report.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;

namespace {

// Saves the copy plan and run options to a configuration file, and loads such a file back into the
// window. A save gathers a banner and the menus' check marks, has writeConfiguration turn them and
// the plan into bytes, and replaces the file. A load reads the whole file before the old
// configuration is reset, then takes steps one by one from a ConfigReader and applies each to the
// plan, the selected list or the menus. ConfigPath carries the chosen path from the dialogs to
// both, so it must be set first. Events run during a load, so RunGuard is asked again before
// anything changes.
const QString crlf = QStringLiteral("\r\n");

QString configFilter()
{
    // Pairs of a description and a pattern, split by bars; the second pair is *.xml, which the
    // FilterIndex of 2 in both dialogs picks.
    return QStringLiteral("All Files (*.*)|*.*|Filter (*.xml)|*.xml");
}

// The file's name without its folder.
QString fileTitle(const QString& windowsPath)
{
    // Without a backslash lastIndexOf gives -1, so mid(0) returns the whole text. In
    // "C:\plans\a.xml" the last one is at 8, and mid(9) gives "a.xml".
    return windowsPath.mid(windowsPath.lastIndexOf(QLatin1Char('\\')) + 1);
}

// Reads a whole file named by its Windows path; the reason on failure.
QString readFile(const QString& windowsPath, QByteArray* bytes)
{
    const platform::paths::Mapped local = platform::paths::toLocal(windowsPath);
    if (!local.ok())
        return local.error;
    QFile file(local.path);
    const QFileInfo info(local.path);
    // Asked before the open, so that a missing file and a folder each get a plain reason of their
    // own.
    if (!info.exists())
        return QStringLiteral("The file does not exist.");
    if (!info.isFile())
        return QStringLiteral("It is not a file.");
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    *bytes = file.readAll();
    // readAll returns what it got even when reading broke off, so only the file's error state
    // tells. Callers must test the returned text before they use the bytes, which may then be a
    // part of the file.
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

// Replaces a file named by its Windows path, or keeps it as it was; the reason on failure.
QString writeFile(const QString& windowsPath, const QByteArray& bytes)
{
    const platform::paths::Mapped local = platform::paths::toLocal(windowsPath);
    if (!local.ok())
        return local.error;
    const platform::files::WriteResult written = platform::files::replaceFile(local.path, bytes);
    if (!written.ok())
        return QStringLiteral("Can't write ") + windowsPath + QStringLiteral(": ") + written.reason();
    // Empty text means success, as in readFile.
    return {};
}

// Handed to the ConfigReader as its test for folders. A path that can't be mapped counts as no
// folder, just like one that doesn't exist.
bool isLocalFolder(const QString& windowsPath)
{
    const platform::paths::Mapped local = platform::paths::toLocal(windowsPath);
    return local.ok() && QFileInfo(local.path).isDir();
}

}  // namespace

void copyplan::CopyPlanPanel::mnuSaveConfig_Click()
{
    // The result can be dropped: SaveConfiguration has already shown and logged a failure.
    SaveConfigurationAs();
}

// False means that writing failed. A cancelled dialog returns true, so mnuGetConfig_Click then
// goes on to its open dialog.
bool copyplan::CopyPlanPanel::SaveConfigurationAs()
{
    ui_.comdlg1->DialogTitle = QStringLiteral("Save Configuration: ");
    ui_.comdlg1->Filter = configFilter();
    ui_.comdlg1->FilterIndex = 2;
    ui_.comdlg1->Flags = platform::ui::CommonDialog::OverwritePrompt;
    if (!ui_.comdlg1->ShowSave())
        return true;
    if (!ui_.comdlg1->FileName.isEmpty())
        ConfigPath = ui_.comdlg1->FileName;
    return SaveConfiguration();
}

bool copyplan::CopyPlanPanel::SaveConfiguration()
{
    State& s = state();
    // A save inside a run leaves the trees as that run has them.
    const TreesBusy busy;
    form_.setFormMousePointer(platform::ui::MousePointer::Hourglass);
    const QString title = fileTitle(ConfigPath);
    form_.setStatusText(QStringLiteral("Saving Configuration: ") + title + QStringLiteral(".."));

    const QLocale locale = QLocale::system();
    copyplan::Banner banner;
    // Plain numbers joined by dots, such as 4.2.7. The counts and the date below go through the
    // system locale instead, so 1234 sources may read "1,234": they are text for people.
    banner.version = QString::number(appversion::Major) + QLatin1Char('.') + QString::number(appversion::Minor) +
                     QLatin1Char('.') + QString::number(appversion::Revision);
    banner.savedOn = locale.toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    banner.user = s.LocalUserName;
    banner.node = s.LocalNodeName;
    banner.sourceCount = locale.toString(plan_->sourceCount());
    banner.selectedNodes = locale.toString(destinationNodeCount());
    // The banner enters the history before the file is written, so it stands there even when the
    // save then fails.
    WriteHistory(crlf + copyplan::bannerTexts(banner).join(crlf), false, 0);

    copyplan::RunOptions options;
    options.createRemoteBackups = ui_.mnuBackup->isChecked();
    options.deleteDestinationFiles = ui_.mnuDeleteSrc->isChecked();
    options.monitorLogs = ui_.mnuCreateLogs->isChecked();
    // The complete contents are built in memory before writeFile is entered, so the old file isn't
    // touched while the plan is being turned into text.
    const QString failure = writeFile(
        ConfigPath,
        copyplan::writeConfiguration(*plan_, static_cast<std::int32_t>(window_.backColor()), options, banner));
    if (!failure.isEmpty()) {
        // Put back before the box opens, or the hourglass would stay up while the user reads it.
        form_.setFormMousePointer(platform::ui::MousePointer::Default);
        platform::ui::msgBox(QStringLiteral("SaveConfiguration: ") + failure, platform::ui::msg::Critical,
                             form_.formCaption(), owner());
        WriteHistory(QStringLiteral("Save Configuration: ") + failure, true, ErrorColor);
        return false;
    }

    const QString saved = QStringLiteral("Saved Configuration: ") + title;
    form_.setStatusText(saved);
    WriteHistory(saved, true, HeadingColor);
    form_.setFormMousePointer(platform::ui::MousePointer::Default);
    platform::ui::DoEvents();
    return true;
}

void copyplan::CopyPlanPanel::mnuGetConfig_Click()
{
    // A run holds the plan, or changes it: none is loaded in its place meanwhile.
    if (RunGuard::planBusy())
        return;
    State& s = state();
    // An enabled Start button stands for a plan worth saving; mnuClearSrc_Click, for one, disables
    // it after emptying the plan. In command line mode nobody is there to answer, so nothing is
    // asked.
    if (!s.CommandLineMode && ui_.cmdGO->isEnabled()) {
        const int answer = platform::ui::msgBox(QStringLiteral("Save Current Configuration?"),
                                                platform::ui::msg::YesNoCancel | platform::ui::msg::Question,
                                                form_.formCaption(), owner());
        if (answer == platform::ui::msg::Cancel)
            return;
        // A plan whose save failed is not replaced by another.
        if (answer == platform::ui::msg::Yes && !SaveConfigurationAs())
            return;
    }
    ui_.comdlg1->DialogTitle = QStringLiteral("Select a Configuration to open: ");
    ui_.comdlg1->Filter = configFilter();
    ui_.comdlg1->FilterIndex = 2;
    if (!ui_.comdlg1->ShowOpen())
        return;
    if (!ui_.comdlg1->FileName.isEmpty())
        ConfigPath = ui_.comdlg1->FileName;
    // Asked again because events run while the box and the dialog are open, and a run may have
    // started in them.
    if (RunGuard::planBusy())
        return;
    ParseConfiguration();
}

void copyplan::CopyPlanPanel::ParseConfiguration()
{
    using Kind = copyplan::ConfigStep::Kind;
    State& s = state();
    // A copy, so that every message below names the file that was read, even if ConfigPath changes
    // while events run.
    const QString path = ConfigPath;

    QByteArray file;
    const QString unreadable = readFile(path, &file);
    if (!unreadable.isEmpty()) {
        // Nothing has changed yet.
        const QString text = QStringLiteral("Can't open ") + path + crlf + unreadable;
        // Unattended, the reason goes to the event log instead of a box that would wait for an
        // answer.
        if (s.CommandLineMode) {
            platform::eventlog::report(platform::eventlog::EventType::Error, text);
            EndUnattendedRun(copyplan::ConfigurationMissing);
        }
        platform::ui::msgBox(text, platform::ui::msg::Critical, ProgramTitle(), owner());
        WriteHistory(text, true, ErrorColor);
        return;
    }

    form_.stopPortMonitor();
    platform::ui::DoEvents();
    // A run that started during the events holds the plan or changes it.
    if (RunGuard::planBusy())
        return;
    // From here on the former configuration is not brought back, even if a later line can't be
    // parsed.
    window_.resetConfiguration();
    const QString loading = QStringLiteral("Loading Configuration: ") + fileTitle(path) + QStringLiteral("..");
    form_.setStatusText(loading);
    WriteHistory(loading, true, HeadingColor);

    // Marks the plan as changing, so that a Get Configuration chosen during the load's events
    // returns at once. It has to come after the planBusy tests, which it would itself make true.
    RunGuard load(RunKind::PlanChange, {});
    load.show({.start = ui_.cmdGO,
               .abort = ui_.cmdAbort,
               .ending = RunGuard::Ending::StartAsPlanAllows,
               .pointer = platform::ui::MousePointer::ArrowHourglass});
    // Switched off by hand, so it must be switched on by hand after the loop; a return added in
    // between would leave the frame disabled.
    ui_.DestFrame->setEnabled(false);
    platform::ui::DoEvents();

    copyplan::ConfigReader reader(file, isLocalFolder);
    platform::ui::SlicedYield yield;
    copyplan::ConfigStep failed;
    // The loop ends on a step that clears reading, or on an abort requested while yield runs the
    // events. An abort leaves failed unset, so it isn't reported as a parse error.
    for (bool reading = true; reading && !s.AbortRequested;) {
        const copyplan::ConfigStep step = reader.next();
        switch (step.kind) {
        case Kind::End: reading = false; break;
        case Kind::Node:
            // Tested before AddSelectedNode makes the node a destination. A node that the file
            // names twice is thus listed once.
            if (!isDestinationNode(step.path))
                ui_.lstSelected->addItem(step.path);
            AddSelectedNode(step.path);
            break;
        case Kind::Source:
            // leftJustified pads a shorter text to 50 characters but doesn't cut a longer one: 30
            // characters of path and two spaces get 18 more.
            form_.setStatusText((step.path + QStringLiteral("  ")).leftJustified(50));
            addSource(step.node, step.folder, step.path);
            break;
        case Kind::ExpandFolder: expandConfigFolder(step.node, step.path); break;
        case Kind::EmptyFolder: plan_->addFolder(step.node, step.folder); break;
        // The save passes the colour as a signed 32-bit number, so one with the top bit set is
        // negative there: 0x8000000F becomes -2147483633. This cast gives the same bits back.
        case Kind::Background: window_.setBackColor(static_cast<std::uint32_t>(step.colour)); break;
        case Kind::Option: {
            // step.option indexes this array, so it must be 0, 1 or 2. Option 1 also decides what
            // Start does, and the button's caption follows it.
            QAction* const options[3] = {ui_.mnuBackup, ui_.mnuDeleteSrc, ui_.mnuCreateLogs};
            options[step.option]->setChecked(step.checked);
            if (step.option == 1)
                ui_.cmdGO->setText(step.checked ? QStringLiteral("Start &Delete") : QStringLiteral("Start &Copy"));
            break;
        }
        case Kind::Text: WriteHistory(step.line, false, 0); break;
        case Kind::ExpectedTag:
        case Kind::Invalid:
            failed = step;
            reading = false;
            break;
        case Kind::Destination:
        case Kind::Options: break;
        }
        yield();
    }

    // A line that can't be read ends the load: unattended, the program too.
    const bool stopped = failed.kind == Kind::ExpectedTag || failed.kind == Kind::Invalid;
    const QString cant = QStringLiteral("Can't parse configuration:") + crlf + path + crlf;
    // The failing line, and an error that names a part of it, are quoted
    // bounded: a large file opened by mistake may hold a line of any length.
    const QString line = platform::text::quoteLine(failed.line);
    const QString error = platform::text::quoteLine(failed.error);
    // One failure in three wordings. For an Invalid step the history leaves out the line itself
    // and gives only the path and the error.
    QString boxText;
    QString historyText;
    QString eventText;
    if (failed.kind == Kind::ExpectedTag) {
        boxText = cant + QStringLiteral("Expected: </DESTINATION> or <SOURCE> tag") + crlf + QStringLiteral("Got: ") +
                  line + crlf;
        historyText = boxText;
        eventText = crlf + boxText;
    } else if (failed.kind == Kind::Invalid) {
        boxText = cant + line + crlf + error;
        historyText = QStringLiteral("ParseConfiguration: ") + crlf + path + crlf + error;
        eventText = error + crlf + cant + line;
    }
    if (stopped && s.CommandLineMode) {
        platform::eventlog::report(platform::eventlog::EventType::Error, eventText);
        EndUnattendedRun(copyplan::ConfigurationInvalid);
    }

    ui_.DestFrame->setEnabled(true);
    // The plan change ends before the box opens, so the plan isn't marked as changing while the
    // user reads it.
    endPlanChange(load);
    if (stopped) {
        platform::ui::msgBox(boxText, platform::ui::msg::Critical, form_.formCaption(), owner());
        WriteHistory(historyText, true, ErrorColor);
    }

    ShowSelectedNodesStatus();
    // Reached after a failure or an abort as well, so this counts the nodes present at that point.
    // Only 1 takes the singular; 0 reads "Loaded 0 Nodes."
    const int nodes = destinationNodeCount();
    WriteHistory(QStringLiteral("Loaded ") + QLocale::system().toString(nodes) +
                     (nodes == 1 ? QStringLiteral(" Node.") : QStringLiteral(" Nodes.")),
                 true, HeadingColor);
    tvwCopyPath_Click();
}

// Writes a heading to the history and has RecurseFolders walk the folder below the node's item.
// The node must be in the tree already, as its name is the key the item is looked up by.
void copyplan::CopyPlanPanel::expandConfigFolder(const QString& node, const QString& path)
{
    State& s = state();
    if (s.AbortRequested)
        return;
    if (txtLog->isHidden())
        window_.showHistory();
    // With the caret at the end and nothing selected, setSelText appends instead of replacing, and
    // each format set before it applies to the text inserted next.
    txtLog->setSelStart(txtLog->textLength());
    txtLog->setSelLength(0);
    txtLog->setSelFontSize(8);
    txtLog->setSelColor(platform::ui::fromWinColor(OutlineColor));
    txtLog->setSelBold(true);
    txtLog->setSelUnderline(false);
    txtLog->setSelText(crlf + crlf + QStringLiteral("Expanding Folder:") + crlf);
    txtLog->setSelBold(false);
    txtLog->setSelUnderline(true);
    txtLog->setSelText(path);
    // Underline and colour are reset after the path, so that text appended later doesn't take them
    // over.
    txtLog->setSelUnderline(false);
    txtLog->setSelColor(platform::ui::fromWinColor(HeadingColor));

    ui_.ProgressBar1->show();
    RecurseFolders(path, ui_.tvwCopyPath->index(ui_.tvwCopyPath->node(node)));
    ui_.ProgressBar1->hide();
    form_.setFormMousePointer(platform::ui::MousePointer::Default);
}
