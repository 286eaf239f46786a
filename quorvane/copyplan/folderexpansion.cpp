// Files and folders dropped on the copy-paths tree from the file manager, and
// the expansion of a local folder into sources of the copy plan: every
// regular file of the folder and of its subfolders, with an outline of the
// folders in the history log.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLocale>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStringDecoder>
#include <QUrl>
#include <climits>
#include <dirent.h>
#include <memory>

#include "platform/core/eventlog.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "platform/ui/wincolor.h"
#include "quorvane/copyplan/copyplanpanel.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/copyplan/shared.h"
#include "quorvane/support/history.h"
#include "quorvane/support/report.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;

namespace {

constexpr QDir::Filters Entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
constexpr QDir::SortFlags ByName = QDir::Name | QDir::IgnoreCase;

// The number of folder names of a Windows path after its drive or share.
int folderDepth(const QString& windowsPath)
{
    QStringList names = windowsPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    const int root = windowsPath.startsWith(QLatin1String("\\\\")) ? 2 : 1;
    return qMax(0, static_cast<int>(names.size()) - root);
}

// True when a canonical path lies inside a canonical folder (not the folder itself).
bool insideFolder(const QString& path, const QString& folder)
{
    if (folder == QLatin1String("/"))
        return path.size() > 1 && path.startsWith(folder);
    return path.size() > folder.size() + 1 && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

QString joined(const QString& windowsFolder, const QString& name)
{
    return windowsFolder.endsWith(QLatin1Char('\\')) ? windowsFolder + name
                                                     : windowsFolder + QLatin1Char('\\') + name;
}

// The names of a folder's entries whose bytes are not UTF-8 (shown with
// the replacement character in their place). QDir leaves such entries out
// of its listing, as no text names them.
QStringList namesNotUtf8(const QString& localPath)
{
    QStringList names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(localPath).constData()), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(name);
        if (utf8.hasError())
            names.append(text);
    }
    names.sort();
    return names;
}

}  // namespace

// What a folder holds, by name: its regular files, what is neither file
// nor folder (a FIFO, a socket, a device), its subfolders, and the entries
// whose names are not UTF-8 (of any kind: no path reaches them).
struct copyplan::CopyPlanPanel::FolderListing {
    QStringList files;
    QStringList others;
    QStringList folders;
    QStringList notUtf8;
    bool readable = false;

    explicit FolderListing(const QString& localPath)
    {
        const QFileInfo folder(localPath);
        readable = folder.isDir() && folder.isReadable() && folder.isExecutable();
        if (!readable)
            return;
        for (const QFileInfo& entry : QDir(localPath).entryInfoList(Entries, ByName)) {
            if (entry.isDir())
                folders.append(entry.fileName());
            else if (entry.isFile())
                files.append(entry.fileName());
            else
                others.append(entry.fileName());
        }
        notUtf8 = namesNotUtf8(localPath);
    }
};

void copyplan::CopyPlanPanel::RecurseFolders(const QString& strPath, std::optional<int> nodeIndex)
{
    State& s = state();
    if (s.ShuttingDown)
        platform::process::endProgram(0);
    if (s.AbortRequested)
        return;
    // The folder was found when the plan named it: gone or out of reach
    // since, it fails the expansion as a folder that can't be read does.
    const platform::paths::Mapped local = platform::paths::toLocal(strPath);
    if (!local.ok()) {
        failExpansion(QStringLiteral("Can't read the folder ") + strPath + QStringLiteral(": ") + local.error);
        return;
    }
    QStringList ancestors;
    platform::ui::SlicedYield yield(s.Timings.SliceMs);
    expandFolder(local.path, strPath, FolderListing(local.path), ancestors, yield, nodeIndex);
}

bool copyplan::CopyPlanPanel::expandFolder(const QString& localPath, const QString& windowsPath, FolderListing listing,
                                           QStringList& ancestors, platform::ui::SlicedYield& yield,
                                           std::optional<int> nodeIndex)
{
    State& s = state();
    // The window closing ends the program at the next folder.
    if (s.ShuttingDown)
        platform::process::endProgram(0);
    if (!listing.readable) {
        failExpansion(QStringLiteral("Can't read the folder ") + windowsPath);
        return false;
    }
    ancestors.append(QFileInfo(localPath).canonicalFilePath());
    for (const QString& name : std::exchange(listing.notUtf8, {}))
        skipEntry(QStringLiteral("Not added, a name that is not UTF-8 has no Windows form: ") + joined(windowsPath, name));

    // The names of the files go before the subfolders are entered: what waits
    // while one of them is expanded is only the names of the subfolders.
    if (!addFolderFiles(localPath, windowsPath, std::exchange(listing.files, {}), std::exchange(listing.others, {}),
                        yield, nodeIndex))
        return false;

    const QStringList folders = std::exchange(listing.folders, {});
    for (const QString& name : folders) {
        yield();
        if (s.AbortRequested)
            return false;
        const QString subLocal = localPath + QLatin1Char('/') + name;
        const QString subPath = joined(windowsPath, name);
        // A link back to a folder being expanded would never end; one to a
        // folder outside the expanded one (its parent, "/") would add files
        // that were never dropped or named. The first ancestor is that folder.
        const QString target = QFileInfo(subLocal).canonicalFilePath();
        if (ancestors.contains(target)) {
            skipEntry(QStringLiteral("Not expanded, a link to a folder above it: ") + subPath);
            continue;
        }
        if (!insideFolder(target, ancestors.first())) {
            skipEntry(QStringLiteral("Not expanded, a link to a folder outside the expanded folder: ") + subPath);
            continue;
        }
        FolderListing sub(subLocal);
        writeSubfolderLine(subPath, name, sub.files.size());
        if (!expandFolder(subLocal, subPath, std::move(sub), ancestors, yield, nodeIndex) || s.AbortRequested)
            return false;
    }
    ancestors.removeLast();
    return true;
}

bool copyplan::CopyPlanPanel::addFolderFiles(const QString& localPath, const QString& windowsPath,
                                             const QStringList files, const QStringList others,
                                             platform::ui::SlicedYield& yield, std::optional<int> nodeIndex)
{
    State& s = state();
    // The bar follows this folder's files. Its widget repaints at once on
    // every change, so it is brought up to date only when the window is about
    // to repaint anyway.
    const qsizetype bar = qMax<qsizetype>(files.size(), 1) + 1;
    qsizetype value = 1;
    // The status text of the last file added ("<folder>  n Of m Source
    // Files."). Like the bar, it is made and set only when the window can
    // show it: before a yield and when the folder's files end.
    qsizetype statusValue = 0;
    qint64 statusCount = 0;
    bool statusPending = false;
    const QLocale locale = QLocale::system();
    const QString folderText = (windowsPath + QStringLiteral("  ")).leftJustified(50);
    const auto showStatus = [&] {
        if (!statusPending)
            return;
        statusPending = false;
        form_.setStatusText(folderText + locale.toString(statusValue) + QStringLiteral(" Of ") +
                            locale.toString(statusCount) + QStringLiteral(" Source Files."));
    };
    const auto step = [&] {
        if (yield.due()) {
            const auto shown = [](qsizetype n) { return static_cast<int>(qMin<qsizetype>(n, INT_MAX)); };
            ui_.ProgressBar1->setRange(1, shown(bar));
            ui_.ProgressBar1->setValue(shown(value));
            showStatus();
        }
        yield();
    };
    for (const QString& other : others) {
        step();
        if (s.AbortRequested)
            return false;
        skipEntry(QStringLiteral("Not added, not a regular file: ") + joined(windowsPath, other));
    }
    for (const QString& file : files) {
        step();
        if (s.AbortRequested) {
            showStatus();
            return false;
        }
        const QString localFile = localPath + QLatin1Char('/') + file;
        const platform::paths::Mapped source = platform::paths::toWindows(localFile);
        if (!source.ok()) {
            skipEntry(QStringLiteral("Not added: ") + source.error);
            continue;
        }
        AddSources(source.path, nodeIndex);
        statusValue = value;
        statusCount = plan_->sourceCount();
        statusPending = true;
        value = qMin(value + 1, bar);
    }
    showStatus();
    return true;
}

void copyplan::CopyPlanPanel::writeSubfolderLine(const QString& windowsPath, const QString& name, qsizetype files)
{
    // Indented by its depth below the drive or share, less two.
    writeOutlineLine(QStringLiteral("\r\n") + QString(qMax(0, folderDepth(windowsPath) - 2), QLatin1Char('\t')) +
                         QLatin1Char('\\'),
                     false, name, files);
}

void copyplan::CopyPlanPanel::writeDropHeading(const QString& windowsPath, qsizetype files)
{
    writeOutlineLine(QStringLiteral("\r\n\r\nExpanding Folder:\r\n"), true, windowsPath.toUpper(), files);
}

void copyplan::CopyPlanPanel::writeOutlineLine(const QString& lead, bool leadBold, const QString& name, qsizetype files)
{
    // Straight into the log, without a time stamp: the lead, the name
    // underlined, then the count of files bold and underlined.
    txtLog->setSelStart(txtLog->textLength());
    txtLog->setSelLength(0);
    txtLog->setSelBold(leadBold);
    txtLog->setSelUnderline(false);
    txtLog->setSelColor(platform::ui::fromWinColor(OutlineColor));
    txtLog->setSelFontSize(8);
    txtLog->setSelText(lead);
    txtLog->setSelBold(false);
    txtLog->setSelUnderline(true);
    txtLog->setSelText(name);
    txtLog->setSelBold(true);
    txtLog->setSelColor(platform::ui::fromWinColor(HeadingColor));
    txtLog->setSelText(QStringLiteral(" (") + QString::number(files) + QLatin1Char(')'));
    txtLog->setSelBold(false);
    txtLog->setSelUnderline(false);
}

void copyplan::CopyPlanPanel::skipEntry(const QString& text)
{
    ++expansionSkips_;
    WriteHistory(text, true, ErrorColor);
    // Unattended, no one reads the history log: the plan is not carried out
    // whole, and the event log says what was left out.
    if (state().CommandLineMode)
        platform::eventlog::report(platform::eventlog::EventType::Warning, text);
}

void copyplan::CopyPlanPanel::failExpansion(const QString& description)
{
    State& s = state();
    const QString text = QStringLiteral("RecurseFolders: ") + description;
    WriteHistory(QStringLiteral("\r\n") + text, true, ErrorColor);
    if (s.CommandLineMode) {
        platform::eventlog::report(platform::eventlog::EventType::Error, text);
        EndUnattendedRun(copyplan::RunFailed);
    }
    s.AbortRequested = true;
    platform::ui::msgBox(text, platform::ui::msg::Critical, form_.formCaption(), owner());
    ui_.ProgressBar1->hide();
    form_.setFormMousePointer(platform::ui::MousePointer::Default);
}

bool copyplan::CopyPlanPanel::tvwCopyPath_OLEDragOver(const QPoint& position)
{
    QTreeWidgetItem* item = ui_.tvwCopyPath->itemAt(position);
    if (item)
        ui_.tvwCopyPath->setCurrentItem(item);
    bool copy = false;
    if (destinationNodeCount() == 0) {
        form_.setStatusText(QStringLiteral("Please Select some Available Nodes before adding Sources.."));
    } else if (!item || ui_.tvwCopyPath->index(item) == 1) {
        form_.setStatusText(QStringLiteral("Copy to all the Selected Nodes."));
        return true;
    } else if (copyplan::isNodeImage(ui_.tvwCopyPath->image(item))) {
        form_.setStatusText(QStringLiteral("Copy to ") + item->text(0));
        copy = true;
    } else {
        form_.setStatusText(QString());
    }
    platform::ui::DoEvents();
    return copy;
}

void copyplan::CopyPlanPanel::tvwCopyPath_OLEDragDrop(const QList<QUrl>& dropped, const QPoint& position)
{
    State& s = state();
    if (destinationNodeCount() == 0)
        return;
    // The plan's items stay where they are while the drop adds to them; a
    // drop inside another run leaves the trees as that run has them. The
    // plan a copy or a run over all nodes holds takes no drop, nor does one
    // that another change (a load, ">>", "<<", another drop) is making: its
    // end would give the destination frame back while that change goes on.
    RunGuard drop(RunKind::PlanChange, {RunKind::Copy, RunKind::AllNodes, RunKind::PlanChange});
    if (!drop.started())
        return;
    drop.show({.start = ui_.cmdGO,
               .abort = ui_.cmdAbort,
               .ending = RunGuard::Ending::StartAsPlanAllows,
               .busyTrees = true});
    ui_.DestFrame->setEnabled(false);
    platform::ui::DoEvents();
    const qint64 before = plan_->sourceCount();
    form_.setFormMousePointer(platform::ui::MousePointer::ArrowHourglass);

    // Onto the root or beside the items: every destination node.
    QTreeWidgetItem* target = ui_.tvwCopyPath->itemAt(position);
    const std::optional<int> nodeIndex = !target || ui_.tvwCopyPath->index(target) == 1
                                             ? std::nullopt
                                             : std::optional<int>(ui_.tvwCopyPath->index(target));

    for (const QUrl& url : dropped) {
        platform::ui::DoEvents();
        if (s.AbortRequested)
            break;
        if (!url.isLocalFile()) {
            WriteHistory(QStringLiteral("Not added, not a local file: ") + url.toString(), true, ErrorColor);
            continue;
        }
        const QString local = QDir::cleanPath(url.toLocalFile());
        const platform::paths::Mapped path = platform::paths::toWindows(local);
        if (!path.ok()) {
            WriteHistory(QStringLiteral("Not added: ") + path.error, true, ErrorColor);
            continue;
        }
        addDroppedPath(path.path, local, nodeIndex);
    }

    form_.setFormMousePointer(platform::ui::MousePointer::Default);
    ui_.ProgressBar1->hide();
    WriteHistory(QStringLiteral("Added ") + QLocale::system().toString(plan_->sourceCount() - before) +
                     QStringLiteral(" Source Files."),
                 true, HeadingColor);
    tvwCopyPath_Click();
    form_.setStatusText(QStringLiteral("Double click the History Log to toggle Full View Mode"));
    drop.end();
    ui_.DestFrame->setEnabled(true);
}

void copyplan::CopyPlanPanel::addDroppedPath(const QString& windowsPath, const QString& localPath,
                                             std::optional<int> nodeIndex)
{
    State& s = state();
    const QFileInfo info(localPath);
    if (info.isDir()) {
        ui_.ProgressBar1->show();
        if (txtLog->isHidden())
            window_.showHistory();
        FolderListing listing(localPath);
        writeDropHeading(windowsPath, listing.files.size());
        QStringList ancestors;
        platform::ui::SlicedYield yield(s.Timings.SliceMs);
        if (!s.AbortRequested)
            expandFolder(localPath, windowsPath, std::move(listing), ancestors, yield, nodeIndex);
        ui_.ProgressBar1->hide();
        form_.setFormMousePointer(platform::ui::MousePointer::Default);
        return;
    }
    if (s.AbortRequested)
        return;
    if (info.exists() && !info.isFile()) {
        WriteHistory(QStringLiteral("Not added, not a regular file: ") + windowsPath, true, ErrorColor);
        return;
    }
    form_.setStatusText(windowsPath.leftJustified(50));
    AddSources(windowsPath, nodeIndex);
}
