// The expansion of a local folder into sources of the copy plan: every file
// of the folder and of its subfolders, with an outline of the folders in the
// history log.
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProgressBar>
#include <limits>

#include "platform/core/eventlog.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/wincolor.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/modquorvane.h"
#include "quorvane/support/report.h"

using namespace modQuorvane;

namespace {

constexpr QDir::Filters FileEntries = QDir::Files | QDir::Hidden | QDir::System;
constexpr QDir::Filters FolderEntries = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
constexpr QDir::SortFlags ByName = QDir::Name | QDir::IgnoreCase;

// The number of folder names of a Windows path after its drive or share.
int folderDepth(const QString& windowsPath)
{
    QStringList names = windowsPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    const int root = windowsPath.startsWith(QLatin1String("\\\\")) ? 2 : 1;
    return qMax(0, static_cast<int>(names.size()) - root);
}

}  // namespace

void frmQuorvane::RecurseFolders(const QString& strPath)
{
    State& s = state();
    if (s.ShuttingDown)
        platform::process::endProgram(0);
    if (s.AbortRequested)
        return;
    const platform::paths::Mapped local = platform::paths::toLocal(strPath);
    if (!local.ok() || !QFileInfo::exists(local.path))
        return;
    QStringList ancestors;
    platform::ui::SlicedYield yield;
    expandFolder(local.path, strPath, ancestors, yield);
}

bool frmQuorvane::expandFolder(const QString& localPath, const QString& windowsPath, QStringList& ancestors,
                               platform::ui::SlicedYield& yield)
{
    State& s = state();
    // The window closing ends the program at the next folder.
    if (s.ShuttingDown)
        platform::process::endProgram(0);
    const QFileInfo folder(localPath);
    const QDir dir(localPath);
    if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable()) {
        failExpansion(QStringLiteral("Can't read the folder ") + windowsPath);
        return false;
    }
    ancestors.append(folder.canonicalFilePath());

    const QFileInfoList files = dir.entryInfoList(FileEntries, ByName);
    const qsizetype bar = qMax<qsizetype>(files.size(), 1) + 1;
    ProgressBar1->setRange(1, static_cast<int>(qMin<qsizetype>(bar, std::numeric_limits<int>::max())));
    ProgressBar1->setValue(1);
    const QLocale locale = QLocale::system();
    const QString folderText = (windowsPath + QStringLiteral("  ")).leftJustified(50);
    for (const QFileInfo& file : files) {
        yield();
        if (s.AbortRequested)
            return false;
        if (!file.isFile()) {
            WriteHistory(QStringLiteral("Not added, not a regular file: ") + WindowsPath(file.absoluteFilePath()), true,
                         ErrorColor);
            continue;
        }
        const platform::paths::Mapped source = platform::paths::toWindows(file.absoluteFilePath());
        if (!source.ok()) {
            WriteHistory(QStringLiteral("Not added: ") + source.error, true, ErrorColor);
            continue;
        }
        s.DropSourcePath = source.path;
        AddSources();
        setStatusText(folderText + locale.toString(ProgressBar1->value()) + QStringLiteral(" Of ") +
                      locale.toString(s.SourceCount) + QStringLiteral(" Source Files."));
        ProgressBar1->setValue(qMin(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    }

    for (const QFileInfo& sub : dir.entryInfoList(FolderEntries, ByName)) {
        // Special files are listed with the folders too; the files' loop named them.
        if (!sub.isDir())
            continue;
        yield();
        if (s.AbortRequested)
            return false;
        const QString subPath = windowsPath.endsWith(QLatin1Char('\\')) ? windowsPath + sub.fileName()
                                                                          : windowsPath + QLatin1Char('\\') + sub.fileName();
        // A link back to a folder being expanded would never end.
        if (ancestors.contains(sub.canonicalFilePath())) {
            WriteHistory(QStringLiteral("Not expanded, a link to a folder above it: ") + subPath, true, ErrorColor);
            continue;
        }
        txtLog->setSelStart(txtLog->textLength());
        txtLog->setSelLength(0);
        txtLog->setSelBold(false);
        txtLog->setSelUnderline(false);
        txtLog->setSelColor(platform::ui::fromWinColor(0x800000));
        txtLog->setSelFontSize(8);
        txtLog->setSelText(QStringLiteral("\r\n") + QString(qMax(0, folderDepth(subPath) - 2), QLatin1Char('\t')) +
                           QLatin1Char('\\'));
        txtLog->setSelUnderline(true);
        txtLog->setSelText(sub.fileName());
        txtLog->setSelBold(true);
        txtLog->setSelColor(platform::ui::fromWinColor(HeadingColor));
        txtLog->setSelText(QStringLiteral(" (") +
                           QString::number(QDir(sub.absoluteFilePath()).entryList(FileEntries).size()) +
                           QLatin1Char(')'));
        txtLog->setSelBold(false);
        txtLog->setSelUnderline(false);
        if (!expandFolder(sub.absoluteFilePath(), subPath, ancestors, yield) || s.AbortRequested)
            return false;
    }
    ancestors.removeLast();
    return true;
}

void frmQuorvane::failExpansion(const QString& description)
{
    State& s = state();
    const QString text = QStringLiteral("RecurseFolders: ") + description;
    WriteHistory(QStringLiteral("\r\n") + text, true, ErrorColor);
    if (s.CommandLineMode) {
        platform::eventlog::report(platform::eventlog::EventType::Error, text);
        platform::process::endProgram(copyplan::RunFailed);
    }
    s.AbortRequested = true;
    platform::ui::msgBox(text, platform::ui::msg::Critical, formCaption(), this);
    ProgressBar1->hide();
    setFormMousePointer(platform::ui::MousePointer::Default);
}
