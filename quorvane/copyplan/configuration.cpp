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
#include "platform/core/process.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "platform/ui/wincolor.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/history.h"
#include "quorvane/support/report.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;

namespace {

const QString crlf = QStringLiteral("\r\n");

QString configFilter()
{
    return QStringLiteral("All Files (*.*)|*.*|Filter (*.xml)|*.xml");
}

// The file's name without its folder.
QString fileTitle(const QString& windowsPath)
{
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
    if (!info.exists())
        return QStringLiteral("The file does not exist.");
    if (!info.isFile())
        return QStringLiteral("It is not a file.");
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    *bytes = file.readAll();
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
    return {};
}

bool isLocalFolder(const QString& windowsPath)
{
    const platform::paths::Mapped local = platform::paths::toLocal(windowsPath);
    return local.ok() && QFileInfo(local.path).isDir();
}

}  // namespace

void frmQuorvane::mnuSaveConfig_Click()
{
    SaveConfigurationAs();
}

bool frmQuorvane::SaveConfigurationAs()
{
    comdlg1->DialogTitle = QStringLiteral("Save Configuration: ");
    comdlg1->Filter = configFilter();
    comdlg1->FilterIndex = 2;
    comdlg1->Flags = platform::ui::CommonDialog::OverwritePrompt;
    if (!comdlg1->ShowSave())
        return true;
    if (!comdlg1->FileName.isEmpty())
        state().ConfigPath = comdlg1->FileName;
    return SaveConfiguration();
}

bool frmQuorvane::SaveConfiguration()
{
    State& s = state();
    s.TreeBusy = true;
    setFormMousePointer(platform::ui::MousePointer::Hourglass);
    const QString title = fileTitle(s.ConfigPath);
    setStatusText(QStringLiteral("Saving Configuration: ") + title + QStringLiteral(".."));

    const QLocale locale = QLocale::system();
    copyplan::Banner banner;
    banner.version = QString::number(appversion::Major) + QLatin1Char('.') + QString::number(appversion::Minor) +
                     QLatin1Char('.') + QString::number(appversion::Revision);
    banner.savedOn = locale.toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    banner.user = s.LocalUserName;
    banner.node = s.LocalNodeName;
    banner.sourceCount = locale.toString(s.SourceCount);
    banner.selectedNodes = locale.toString(lstSelected->count());
    WriteHistory(crlf + copyplan::bannerTexts(banner).join(crlf), false, 0);

    copyplan::RunOptions options;
    options.createRemoteBackups = mnuBackup->isChecked();
    options.deleteDestinationFiles = mnuDeleteSrc->isChecked();
    options.monitorLogs = mnuCreateLogs->isChecked();
    const QString failure = writeFile(
        s.ConfigPath, copyplan::writeConfiguration(*plan_, static_cast<std::int32_t>(backColor_), options, banner));
    if (!failure.isEmpty()) {
        setFormMousePointer(platform::ui::MousePointer::Default);
        s.TreeBusy = false;
        platform::ui::msgBox(QStringLiteral("SaveConfiguration: ") + failure, platform::ui::msg::Critical,
                             formCaption(), this);
        WriteHistory(QStringLiteral("Save Configuration: ") + failure, true, ErrorColor);
        return false;
    }

    const QString saved = QStringLiteral("Saved Configuration: ") + title;
    setStatusText(saved);
    WriteHistory(saved, true, HeadingColor);
    setFormMousePointer(platform::ui::MousePointer::Default);
    platform::ui::DoEvents();
    s.TreeBusy = false;
    return true;
}

void frmQuorvane::mnuGetConfig_Click()
{
    State& s = state();
    if (!s.CommandLineMode && cmdGO->isEnabled()) {
        const int answer = platform::ui::msgBox(QStringLiteral("Save Current Configuration?"),
                                                platform::ui::msg::YesNoCancel | platform::ui::msg::Question,
                                                formCaption(), this);
        if (answer == platform::ui::msg::Cancel)
            return;
        // A plan whose save failed is not replaced by another.
        if (answer == platform::ui::msg::Yes && !SaveConfigurationAs())
            return;
    }
    comdlg1->DialogTitle = QStringLiteral("Select a Configuration to open: ");
    comdlg1->Filter = configFilter();
    comdlg1->FilterIndex = 2;
    if (!comdlg1->ShowOpen())
        return;
    if (!comdlg1->FileName.isEmpty())
        s.ConfigPath = comdlg1->FileName;
    ParseConfiguration();
}

void frmQuorvane::ParseConfiguration()
{
    using Kind = copyplan::ConfigStep::Kind;
    State& s = state();
    const QString path = s.ConfigPath;

    QByteArray file;
    const QString unreadable = readFile(path, &file);
    if (!unreadable.isEmpty()) {
        // Nothing has changed yet.
        const QString text = QStringLiteral("Can't open ") + path + crlf + unreadable;
        if (s.CommandLineMode) {
            platform::eventlog::report(platform::eventlog::EventType::Error, text);
            platform::process::endProgram(copyplan::ConfigurationMissing);
        }
        platform::ui::msgBox(text, platform::ui::msg::Critical, ProgramTitle(), this);
        WriteHistory(text, true, ErrorColor);
        return;
    }

    portMonitor().stop();
    platform::ui::DoEvents();
    mnuReset_Click();
    const QString loading = QStringLiteral("Loading Configuration: ") + fileTitle(path) + QStringLiteral("..");
    setStatusText(loading);
    WriteHistory(loading, true, HeadingColor);

    s.AbortRequested = false;
    cmdGO->hide();
    cmdGO->setEnabled(false);
    cmdAbort->show();
    cmdAbort->setEnabled(true);
    cmdAbort->setText(QStringLiteral("&Abort"));
    setFormMousePointer(platform::ui::MousePointer::ArrowHourglass);
    DestFrame->setEnabled(false);
    platform::ui::DoEvents();

    copyplan::ConfigReader reader(file, isLocalFolder);
    platform::ui::SlicedYield yield;
    copyplan::ConfigStep failed;
    for (bool reading = true; reading && !s.AbortRequested;) {
        const copyplan::ConfigStep step = reader.next();
        switch (step.kind) {
        case Kind::End: reading = false; break;
        case Kind::Node:
            if (selectedNodeRow(step.path) < 0)
                lstSelected->addItem(step.path);
            AddSelectedNode(step.path);
            break;
        case Kind::Source:
            setStatusText((step.path + QStringLiteral("  ")).leftJustified(50));
            addSource(step.node, step.folder, step.path);
            break;
        case Kind::ExpandFolder: expandConfigFolder(step.node, step.path); break;
        case Kind::EmptyFolder: plan_->addFolder(step.node, step.folder); break;
        case Kind::Background: SetBackColor(false, static_cast<std::uint32_t>(step.colour)); break;
        case Kind::Option: {
            QAction* const options[3] = {mnuBackup, mnuDeleteSrc, mnuCreateLogs};
            options[step.option]->setChecked(step.checked);
            if (step.option == 1)
                cmdGO->setText(step.checked ? QStringLiteral("Start &Delete") : QStringLiteral("Start &Copy"));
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
    QString boxText;
    QString historyText;
    QString eventText;
    if (failed.kind == Kind::ExpectedTag) {
        boxText = cant + QStringLiteral("Expected: </DESTINATION> or <SOURCE> tag") + crlf + QStringLiteral("Got: ") +
                  failed.line + crlf;
        historyText = boxText;
        eventText = crlf + boxText;
    } else if (failed.kind == Kind::Invalid) {
        boxText = cant + failed.line + crlf + failed.error;
        historyText = QStringLiteral("ParseConfiguration: ") + crlf + path + crlf + failed.error;
        eventText = failed.error + crlf + cant + failed.line;
    }
    if (stopped && s.CommandLineMode) {
        platform::eventlog::report(platform::eventlog::EventType::Error, eventText);
        platform::process::endProgram(copyplan::ConfigurationInvalid);
    }

    s.AbortRequested = false;
    DestFrame->setEnabled(true);
    cmdAbort->hide();
    cmdAbort->setEnabled(false);
    setFormMousePointer(platform::ui::MousePointer::Default);
    if (stopped) {
        platform::ui::msgBox(boxText, platform::ui::msg::Critical, formCaption(), this);
        WriteHistory(historyText, true, ErrorColor);
    }

    cmdAbort->hide();
    cmdAbort->setEnabled(false);
    cmdGO->show();
    cmdGO->setEnabled(s.SourceCount > 0);
    ShowSelectedNodesStatus();
    const int nodes = lstSelected->count();
    WriteHistory(QStringLiteral("Loaded ") + QLocale::system().toString(nodes) +
                     (nodes == 1 ? QStringLiteral(" Node.") : QStringLiteral(" Nodes.")),
                 true, HeadingColor);
    tvwCopyPath_Click();
}

void frmQuorvane::expandConfigFolder(const QString& node, const QString& path)
{
    State& s = state();
    if (s.AbortRequested)
        return;
    if (txtLog->isHidden())
        StatusBar1_PanelClick(1);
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
    txtLog->setSelUnderline(false);
    txtLog->setSelColor(platform::ui::fromWinColor(HeadingColor));

    ProgressBar1->show();
    CurrentDestIndex = tvwCopyPath->index(tvwCopyPath->node(node));
    s.MultiNodeDrop = false;
    RecurseFolders(path);
    ProgressBar1->hide();
    setFormMousePointer(platform::ui::MousePointer::Default);
}
