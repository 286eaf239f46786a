#include "quorvane/copyengine/core/copyrun.h"

#include <QLocale>
#include <cmath>

#include "platform/core/eventlog.h"
#include "platform/core/network.h"
#include "platform/core/paths.h"
#include "platform/core/winerror.h"

namespace copyengine {

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Tab = QStringLiteral("\t");

QString underscores(int count)
{
    return QString(count, QLatin1Char('_'));
}

// The file name of a path, as the last name after a backslash.
QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

// Left-aligned in at least 20 characters; a longer text is shown whole.
QString padded(const QString& text)
{
    return text.leftJustified(20, QLatin1Char(' '));
}

// Why a node's name cannot be used: the plan's rule, and a name of dots
// only, which a path would read as the network folder or above it.
QString nodeRefusal(const QString& name)
{
    const QString error = copyplan::nodeNameError(name);
    if (!error.isEmpty())
        return error;
    const QString computer = name.mid(2);
    if (computer.count(QLatin1Char('.')) == computer.size())
        return QStringLiteral("Not a valid node name: ") + name;
    return {};
}

QString localPathOf(const QString& windowsPath)
{
    const platform::paths::Mapped mapped = platform::paths::toLocal(windowsPath);
    return mapped.ok() ? mapped.path : QString();
}

}  // namespace

QString backupStamp(const QDateTime& moment)
{
    const QLocale locale = QLocale::system();
    return QString::number(moment.date().day()) + locale.monthName(moment.date().month(), QLocale::ShortFormat) +
           moment.toString(QStringLiteral("yy_HHmmss"));
}

struct CopyRun::Place {
    QString sourceKey;
    QString folderKey;
    QString source;        // the local file's full path, as the plan holds it
    QString fileName;      // its file name
    QString nodeText;      // "\\NODE"
    QString folderText;    // "\C$\Apps\"
    QString folderPath;    // nodeText + folderText
    QString destFile;      // folderPath + fileName
    QString refusal;       // why the node or folder cannot be used; empty when they can
};

CopyRun::CopyRun(Host& host, RunSettings settings) : host_(host), settings_(std::move(settings))
{
    runClock_.start();
}

QString CopyRun::mode(const char* copy, const char* remove) const
{
    return QString::fromLatin1(settings_.deleteMode ? remove : copy);
}

bool CopyRun::openLog()
{
    localLogPath_ = localPathOf(settings_.copyLogPath);
    QString error;
    if (!settings_.copyLogPath.isEmpty() && !localLogPath_.isEmpty() && log_.open(localLogPath_, &error)) {
        result_.logOpened = true;
        // A block that can't be written is reported as a log that can't be
        // made; unattended, the transfers stop, as at any failure, since
        // nothing would record them.
        log_.onFirstFailure([this](const QString& reason) {
            result_.failed = true;
            reportLogFailure(reason);
            log_.close();
            if (host_.unattended())
                host_.requestAbort();
        });
        return true;
    }
    if (error.isEmpty()) {
        const platform::paths::Mapped mapped = platform::paths::toLocal(settings_.copyLogPath);
        error = settings_.copyLogPath.isEmpty() ? QStringLiteral("The Logs folder is not available.") : mapped.error;
    }
    reportLogFailure(error);
    return false;
}

void CopyRun::reportLogFailure(const QString& reason)
{
    lastErrorText_ = reason;
    const QString text = QStringLiteral("Can't create copy log: ") + CrLf + settings_.copyLogPath;
    if (host_.unattended()) {
        platform::eventlog::report(platform::eventlog::EventType::Error,
                                   CrLf + CrLf + text + CrLf + lastErrorText_);
    } else {
        host_.okCancelBox(text + CrLf + CrLf + lastErrorText_);
        host_.writeHistory(text + CrLf + CrLf + lastErrorText_ + CrLf, true, ErrorColor);
    }
}

void CopyRun::run(const QList<copyplan::Node>& nodes)
{
    // Each node's place in the network folder is looked up once a run.
    const platform::network::NodeCache nodeCache;
    qint64 sources = 0;
    for (const copyplan::Node& node : nodes)
        for (const copyplan::Folder& folder : node.folders)
            sources += folder.sources.size();
    progressMax_ = qMax<qint64>(sources, 2);

    if (result_.logOpened) {
        host_.writeHistory(underscores(40), true, HeadingColor);
        host_.writeHistory(Tab + QStringLiteral("Starting ") + settings_.caption + CrLf, true, HeadingColor);
        log_.writeBlock({QString(), Tab + settings_.caption,
                         Tab + QStringLiteral("Started on: ") + settings_.localNode + QStringLiteral(" By: ") +
                             settings_.userName,
                         Tab + QStringLiteral("At: ") + generalDateTime(QDateTime::currentDateTime()), QString()});
        runClock_.restart();

        for (const copyplan::Node& node : nodes) {
            if (host_.abortRequested()) {
                writeCancel();
                break;
            }
            host_.yield();
            // A node's connection is checked the first time a run reaches it
            // in this program run; one that failed is walked without a check later.
            if (host_.firstUse(node.name.toUpper()) && !host_.checkConnection(node.name)) {
                log_.writeBlock({QString(), QStringLiteral("Can't access Security Descriptor on node ") + node.name,
                                 QString()});
                host_.setItemState(node.name, ItemState::Failed);
                result_.failed = true;
                continue;
            }
            RecurseCopyPath(node);
        }
        result_.cancelled = host_.abortRequested();
    }
    writeSummary();
}

void CopyRun::writeCancel(const QString& reason)
{
    const QString status = mode("Copy cancelled", "Delete cancelled");
    host_.setStatus(status);
    QStringList block{Tab + mode("*** COPY CANCELLED ***", "*** DELETE CANCELLED ***")};
    if (!reason.isEmpty())
        block.append(Tab + reason);
    block.append(QString());
    log_.writeBlock(block);
    host_.writeHistory(status, true, HeadingColor);
}

void CopyRun::endNow(const QString& reason)
{
    if (summarized_)
        return;
    result_.cancelled = true;
    writeCancel(reason);
    writeSummary();
}

void CopyRun::writeSummary()
{
    summarized_ = true;
    const double rate = transferRate(result_.bytesDone, result_.activeNs);
    const QString totals = (settings_.deleteMode ? QStringLiteral("Deleted ") : QStringLiteral("Copied ")) +
                           grouped(result_.bytesDone) +
                           (settings_.deleteMode ? QStringLiteral(" destination bytes") : QStringLiteral(" source bytes")) +
                           QStringLiteral(" (") + grouped(result_.filesDone) + QStringLiteral(" files)");
    const QString finished = generalDateTime(QDateTime::currentDateTime());
    const QString activeTime = formatDuration(result_.activeNs / 1'000'000);
    const QString rateText = groupedRate(rate);

    log_.writeBlock({Tab + settings_.caption, Tab + QStringLiteral("Finshed at:  ") + finished,
                     Tab + QStringLiteral("Run time:    ") + formatDuration(runClock_.elapsed()),
                     Tab + QStringLiteral("Active time: ") + activeTime, QString(), Tab + totals,
                     Tab + QStringLiteral("at ") + rateText + QStringLiteral(" bytes per second."), underscores(60),
                     QString()});
    log_.close();

    host_.writeHistory(Tab + settings_.caption + CrLf, true, HeadingColor);
    host_.writeHistory(QStringLiteral("Run time:    ") + formatDuration(runClock_.elapsed()), true, HeadingColor);
    host_.writeHistory(QStringLiteral("Active time: ") + activeTime + CrLf, true, HeadingColor);
    host_.writeHistory(totals, true, HeadingColor);
    host_.writeHistory(QStringLiteral("at ") + rateText + QStringLiteral(" bytes per second."), true, HeadingColor);
    host_.writeHistory(underscores(40) + CrLf, true, HeadingColor);

    if (host_.unattended())
        platform::eventlog::report(
            platform::eventlog::EventType::Information,
            CrLf + CrLf + QStringLiteral("Finshed at:  ") + finished + CrLf + QStringLiteral("Run time:    ") +
                formatDuration(runClock_.elapsed()) + CrLf + QStringLiteral("Active time: ") + activeTime + CrLf +
                CrLf + totals + CrLf + QStringLiteral("at ") + rateText + QStringLiteral(" bytes per second") + CrLf +
                QStringLiteral("Please see:") + CrLf + settings_.copyLogPath + CrLf + QStringLiteral("for more details.") +
                CrLf + CrLf);

    host_.setStatus(grouped(result_.bytesDone) + QStringLiteral(" bytes at ") + rateText +
                    QStringLiteral(" bytes per second.  Run time: ") + formatDuration(runClock_.elapsed()));
}

void CopyRun::RecurseCopyPath(const copyplan::Node& node)
{
    walkNode(node);
    leaveNode(node.name.startsWith(QLatin1Char('\\')) ? node.name : QStringLiteral("\\") + node.name);
}

void CopyRun::walkNode(const copyplan::Node& node)
{
    const QString nodeText = node.name.startsWith(QLatin1Char('\\')) ? node.name : QStringLiteral("\\") + node.name;
    const QString refusedNode = nodeRefusal(node.name);
    for (const copyplan::Folder& folder : node.folders) {
        if (host_.abortRequested())
            return;
        const QString folderKey = copyplan::CopyPlan::folderKey(node, folder);
        // An empty folder is done at once; the node's other folders follow.
        if (folder.sources.isEmpty()) {
            host_.setItemState(folderKey, ItemState::FolderFinished);
            continue;
        }
        host_.setItemState(folderKey, ItemState::Working);
        Place place;
        place.folderKey = folderKey;
        place.nodeText = nodeText;
        place.folderText = folder.text.endsWith(QLatin1Char('\\')) ? folder.text : folder.text + QLatin1Char('\\');
        place.folderPath = place.nodeText + place.folderText;
        // A name that is not a node's, or a folder text that would leave the
        // node's share, is never written to.
        place.refusal = refusedNode.isEmpty() ? copyplan::folderTextError(folder.text) : refusedNode;
        destination_ = Destination();
        host_.yield();

        bool walked = true;
        for (const QString& source : folder.sources) {
            place.sourceKey = copyplan::CopyPlan::sourceKey(node, folder, source);
            place.source = source;
            place.fileName = fileNameOf(source);
            place.destFile = place.folderPath + place.fileName;
            if (sourceStep(place) == Step::StopFolder) {
                walked = false;
                break;
            }
        }
        if (walked)
            host_.setItemState(folderKey, ItemState::FolderFinished);
    }
}

CopyRun::Step CopyRun::sourceStep(const Place& place)
{
    if (host_.abortRequested())
        return Step::StopFolder;
    host_.setItemState(place.sourceKey, ItemState::Working);

    ++result_.reached;
    // Rounded half to even, and never 100 before the run has ended.
    const int percent = int(std::nearbyint(double(result_.reached) * 100.0 / double(progressMax_)));
    host_.setProgress(result_.reached, qMin(percent, 99));
    host_.yield();

    host_.setStatus(settings_.deleteMode ? padded(place.nodeText) + QStringLiteral("  ->  ") + place.fileName
                                         : padded(place.fileName) + QStringLiteral("  ->  ") + place.nodeText);
    const QString announcement = mode("Copying: ", "Deleting: ") + CrLf + place.source + CrLf + mode("To: ", "From: ") +
                                 place.folderPath;
    host_.writeHistory(announcement, false, OutputColor);
    log(announcement);

    // The destination folder is held open for each file (and made first
    // when missing): its file is looked at, backed up and written beneath it.
    platform::beneath::Folder folder;
    int opened = 0;
    if (!settings_.deleteMode) {
        switch (ensureFolder(place, &folder)) {
        case FolderState::Ready: break;
        // Abort pressed while mkdir ran is taken at the next source or
        // folder: a source whose folder was made goes on to its transfer.
        case FolderState::Failed: return fail(Failure::Folder, place);
        case FolderState::Denied: return fail(Failure::Transfer, place);
        }
    } else {
        if (!place.refusal.isEmpty()) {
            lastErrorText_ = place.refusal;
            return fail(Failure::Transfer, place);
        }
        opened = openDestination(place, &folder);
    }

    // The file's name as it stands in the folder, whatever its case; the
    // folder's names are read once, and once more before a name is taken
    // for new when another has changed the folder since.
    QString name = place.fileName;
    LookUp destination;
    struct stat seen {};
    if (opened == 0) {
        for (bool readAgain = false;; readAgain = true) {
            const std::optional<QString> found = findName(folder, place.fileName, readAgain);
            name = found.value_or(place.fileName);
            // A name the folder did not hold, and the run has not written,
            // is new: the copy takes it only while it is free (nothing to
            // back up).
            if (!found && destination_.entries.isRead() && !settings_.deleteMode && !settings_.backup)
                destination.kind = LookUp::Kind::Nothing;
            else
                destination = lookUpIn(destination_.root->folder, folder, name, &seen);
            if (readAgain || destination.kind != LookUp::Kind::Nothing || !destination_.entries.isRead() ||
                !destination_.entries.changedByAnother(folder))
                break;
        }
        // What a copy killed while it wrote into this folder left of this file.
        if ((!settings_.deleteMode || settings_.backup) && destination.kind != LookUp::Kind::Error)
            destination_.entries.removeStaleFor(folder, name);
    } else if (opened == ENOENT) {
        destination.kind = LookUp::Kind::Nothing;
    } else {
        destination.kind = LookUp::Kind::Error;
        destination.error = lastErrorText_;
    }

    if (settings_.backup && destination.kind != LookUp::Kind::Nothing && destination.kind != LookUp::Kind::Folder) {
        const QString stamp = backupStamp(QDateTime::currentDateTime());
        backupPath_ = place.destFile + QLatin1Char('.') + stamp;
        QElapsedTimer timer;
        timer.start();
        FileResult backup;
        if (destination.kind == LookUp::Kind::Error) {
            backup.error = destination.error;
        } else {
            // The file backed up is the one in the folder held, where the
            // new copy is written.
            SourceFile old = openEntryIn(destination_.root->folder, folder, name, QStringLiteral("The file to back up"));
            QString suffix;
            backup = copyToNewNameIn(old, {folder, destination_.local(), name}, stamp, &suffix, copyHooks(folder));
            if (backup.ok()) {
                backupPath_ = place.destFile + suffix;
                destination_.entries.add(name + suffix);
            }
        }
        addActive(timer);
        if (!backup.ok()) {
            lastErrorText_ = backup.error;
            return fail(Failure::Backup, place);
        }
        host_.writeHistory(QStringLiteral("CREATED BACKUP: ") + CrLf + backupPath_, false, OutputColor);
        log(QStringLiteral("CREATED BACKUP: ") + backupPath_);
        host_.setStatus(QStringLiteral("Created backup: ") + backupPath_);
    }
    return transfer(place, folder, name, destination, seen);
}

QString CopyRun::Destination::local() const
{
    if (!root)
        return {};
    const QString& top = root->root.folder;
    if (relative.isEmpty())
        return top;
    return top.endsWith(QLatin1Char('/')) ? top + relative : top + QLatin1Char('/') + relative;
}

std::shared_ptr<CopyRun::HeldRoot> CopyRun::heldRoot(const platform::paths::Split& split, const QString& windowsPath)
{
    for (qsizetype i = roots_.size() - 1; i >= 0; --i) {
        if (roots_.at(i).first == split.root) {
            // Used last now.
            roots_.move(i, roots_.size() - 1);
            return roots_.last().second;
        }
    }
    // The node is looked up once while its roots are held: a node folder
    // moved meanwhile is still the one held.
    auto held = std::make_shared<HeldRoot>();
    held->root = platform::paths::rootOf(split, windowsPath);
    if (!held->root.ok())
        held->error = held->root.error;
    else if (const int error = platform::beneath::Folder::open(held->root.folder, &held->folder))
        held->error = windowsPath + QStringLiteral(": ") + platform::winerror::text(platform::winerror::fromErrno(error));
    // The root used longest ago is let go (its user, if any, keeps it while it works on it).
    if (roots_.size() >= MaxHeldRoots)
        roots_.removeFirst();
    roots_.append({split.root, held});
    return held;
}

void CopyRun::leaveNode(const QString& nodeText)
{
    destination_ = Destination();
    const QString prefix = nodeText.toUpper() + QLatin1Char('\\');
    roots_.removeIf([&](const QPair<QString, std::shared_ptr<HeldRoot>>& held) { return held.first.startsWith(prefix); });
}

std::optional<QString> CopyRun::findName(const platform::beneath::Folder& folder, const QString& name, bool readAgain)
{
    FolderNames& entries = destination_.entries;
    // Names that can't be read are none: each file is then looked up by its
    // own name, and they are read again for the next.
    if (!entries.isRead() || readAgain)
        (void)entries.read(folder);
    return entries.find(name);
}

int CopyRun::openDestination(const Place& place, platform::beneath::Folder* folder)
{
    if (!destination_.root) {
        const platform::paths::Split split = platform::paths::split(place.folderPath);
        if (!split.ok()) {
            lastErrorText_ = split.error;
            return EINVAL;
        }
        destination_.root = heldRoot(split, place.folderPath);
        destination_.names = split.names;
    }
    if (!destination_.root->error.isEmpty()) {
        lastErrorText_ = destination_.root->error;
        return EACCES;
    }
    if (!destination_.found) {
        const platform::paths::Mapped found = platform::paths::findBeneath(
            destination_.root->folder, destination_.names, destination_.root->root, place.folderPath);
        if (!found.ok()) {
            lastErrorText_ = found.error;
            return EACCES;
        }
        destination_.relative = found.path;
    }
    const int error = platform::beneath::openFolder(destination_.root->folder, destination_.relative, folder);
    if (error == 0) {
        destination_.found = true;
        return 0;
    }
    if (error == ENOENT || error == ENOTDIR) {
        // Gone (or never there): looked up afresh next time.
        destination_.found = false;
        destination_.entries = FolderNames();
        return ENOENT;
    }
    lastErrorText_ = platform::winerror::text(platform::winerror::fromErrno(error));
    return error;
}

CopyRun::FolderState CopyRun::ensureFolder(const Place& place, platform::beneath::Folder* folder)
{
    if (!place.refusal.isEmpty()) {
        lastErrorText_ = place.refusal;
        return FolderState::Failed;
    }
    // A folder found before that can no longer be opened beneath its share
    // (swapped for a link that leads out) is not written to.
    const bool foundBefore = destination_.found;
    const int opened = openDestination(place, folder);
    if (opened == 0)
        return FolderState::Ready;
    if (foundBefore && opened != ENOENT)
        return FolderState::Denied;
    QElapsedTimer timer;
    timer.start();
    lastErrorText_ = host_.makeFolder(place.folderPath);
    addActive(timer);
    // Only the folder itself says whether mkdir made it: its output is empty
    // as well when the command gave no answer.
    const QString mkdirText = lastErrorText_;
    const int again = openDestination(place, folder);
    const QString againError = lastErrorText_;
    if (again == 0) {
        const QString created = QStringLiteral("CREATED FOLDER: ") + place.folderPath;
        host_.setStatus(created);
        host_.writeHistory(created, false, OutputColor);
        log(QStringLiteral("CREATED FOLDER: ") + CrLf + place.folderPath);
        return FolderState::Ready;
    }
    // A folder that is not there: what mkdir said is the reason (a command
    // that timed out leaves no text of its own). One that can't be used
    // beneath its share (a link leading out of it, a file in a folder's
    // place): the share's own look says why, whatever mkdir said.
    if (again != ENOENT)
        lastErrorText_ = againError;
    else if (mkdirText.trimmed().isEmpty())
        lastErrorText_ = QStringLiteral("mkdir gave no answer, and the folder does not exist.");
    else
        lastErrorText_ = mkdirText;
    return FolderState::Failed;
}

CopyRun::Step CopyRun::transfer(const Place& place, const platform::beneath::Folder& folder, const QString& name,
                                const LookUp& destination, const struct stat& seen)
{
    QElapsedTimer timer;
    if (settings_.deleteMode) {
        if (destination.kind == LookUp::Kind::Nothing || destination.kind == LookUp::Kind::Folder) {
            host_.setItemState(place.sourceKey, ItemState::Done);
            host_.writeHistory(CrLf + place.destFile + CrLf + QStringLiteral("Does not exist.") + CrLf, false,
                               OutputColor);
            log(Tab + place.destFile + QStringLiteral(" Does not exist.") + CrLf);
            return succeed(place, 0);
        }
        if (destination.kind == LookUp::Kind::Error) {
            lastErrorText_ = destination.error;
            return fail(Failure::Transfer, place);
        }
        timer.start();
        destination_.entries.changing(folder);
        const FileResult removed = deleteIn(folder, name);
        addActive(timer);
        if (!removed.ok()) {
            lastErrorText_ = removed.error;
            return fail(Failure::Transfer, place);
        }
        destination_.entries.forget(name);
        destination_.entries.changedByRun(folder);
        return succeed(place, removed.bytes);
    }

    if (destination.kind == LookUp::Kind::Error) {
        lastErrorText_ = destination.error;
        return fail(Failure::Transfer, place);
    }
    SourceFile source = openSource(place);
    if (!source.error.isEmpty()) {
        lastErrorText_ = source.error;
        return fail(Failure::Transfer, place);
    }
    timer.start();
    const FileResult copied = copyInto(source, {folder, destination_.local(), name, true},
                                       destination.kind == LookUp::Kind::Nothing ? nullptr : &seen, copyHooks(folder));
    addActive(timer);
    if (!copied.ok()) {
        lastErrorText_ = copied.error;
        return fail(Failure::Transfer, place);
    }
    destination_.entries.add(name);
    // What now stands at the destination is the file written, whole.
    return succeed(place, copied.bytes);
}

CopyHooks CopyRun::copyHooks(const platform::beneath::Folder& folder)
{
    return {[this] { host_.yield(); }, [this](const QString& path) { host_.unfinishedFile(path); },
            [this, &folder] { destination_.entries.changing(folder); },
            [this, &folder] { destination_.entries.changedByRun(folder); }};
}

SourceFile CopyRun::openSource(const Place& place)
{
    // The sources of a folder of the plan mostly share a local folder: it is
    // found once, and each source opened beneath its root by its name there.
    const QString folder = place.source.left(place.source.lastIndexOf(QLatin1Char('\\')));
    if (folder != sourceFolder_) {
        sourceFolder_ = folder;
        sourceRoot_ = nullptr;
        const platform::paths::Split split = platform::paths::split(folder);
        if (split.ok()) {
            sourceRoot_ = heldRoot(split, folder);
            if (sourceRoot_->error.isEmpty())
                sourceRelative_ = platform::paths::findBeneath(sourceRoot_->folder, split.names, sourceRoot_->root, folder);
        }
    }
    const QString role = QStringLiteral("The source file");
    if (sourceRoot_ && sourceRoot_->error.isEmpty() && sourceRelative_.ok()) {
        const QString& relative = sourceRelative_.path;
        SourceFile source = openSourceIn(sourceRoot_->folder,
                                         relative.isEmpty() ? place.fileName : relative + QLatin1Char('/') + place.fileName, role);
        if (source.error != platform::winerror::text(platform::winerror::FileNotFound))
            return source;
    }
    // Not found by its name as given (another case of it?), or its folder
    // could not be mapped: the whole path is mapped, with the reason when it can't be.
    SourceFile source;
    const platform::paths::Split split = platform::paths::split(place.source);
    if (!split.ok()) {
        source.error = split.error;
        return source;
    }
    const std::shared_ptr<HeldRoot> root = heldRoot(split, place.source);
    if (!root->error.isEmpty()) {
        source.error = root->error;
        return source;
    }
    const platform::paths::Mapped found = platform::paths::findBeneath(root->folder, split.names, root->root, place.source);
    if (!found.ok()) {
        source.error = found.error;
        return source;
    }
    return openSourceIn(root->folder, found.path, role);
}

CopyRun::Step CopyRun::succeed(const Place& place, qint64 size)
{
    result_.bytesDone += size;
    ++result_.filesDone;
    log(QStringLiteral("Success.") + CrLf);
    host_.writeHistory(QStringLiteral("Success.") + CrLf, true, PlainColor);
    host_.setItemState(place.sourceKey, ItemState::Done);
    host_.yield();
    return Step::Next;
}

CopyRun::Step CopyRun::fail(Failure kind, const Place& place)
{
    QString history;
    QString logText;
    QString box;
    QString event;
    switch (kind) {
    case Failure::Folder:
        history = QStringLiteral("Can't create folder: ") + CrLf + place.folderPath + CrLf + CrLf + lastErrorText_ + CrLf;
        logText = history;
        box = QStringLiteral("Can't create folder: ") + CrLf + place.folderPath + CrLf + CrLf + lastErrorText_;
        event = CrLf + CrLf + QStringLiteral("Can't create folder: ") + CrLf + place.folderPath + CrLf + lastErrorText_;
        break;
    case Failure::Backup:
        history = QStringLiteral("Can't create backup: ") + CrLf + backupPath_ + CrLf + lastErrorText_ + CrLf;
        logText = Tab + QStringLiteral("Can't create backup: ") + backupPath_ + CrLf + Tab + lastErrorText_;
        box = QStringLiteral("Can't create backup: ") + CrLf + backupPath_ + CrLf + CrLf + lastErrorText_;
        event = CrLf + CrLf + QStringLiteral("Can't create backup: ") + CrLf + backupPath_ + CrLf + lastErrorText_;
        break;
    case Failure::Transfer: {
        const QString verb = QStringLiteral("Can't ") + mode("Copy ", "Delete ");
        const QString named = settings_.deleteMode ? place.destFile : place.fileName;
        const QString where = mode("To: ", "From: ");
        history = verb + CrLf + named + CrLf + where + CrLf + place.destFile + CrLf + CrLf + lastErrorText_ + CrLf;
        logText = Tab + mode("Can't copy: ", "Can't delete: ") + place.fileName + CrLf + Tab + where + place.destFile +
                  CrLf + Tab + lastErrorText_;
        box = verb + CrLf + place.fileName + CrLf + where + CrLf + place.destFile + CrLf + CrLf + lastErrorText_;
        event = CrLf + CrLf + verb + CrLf + named + CrLf + where + CrLf + place.destFile + CrLf + lastErrorText_;
        break;
    }
    }
    result_.failed = true;
    log(logText);
    host_.writeHistory(history, true, ErrorColor);
    // OK skips the rest of the folder; anything else stops all transfers.
    // Unattended there is nobody to ask, and after Abort nothing is left to
    // decide: the failure is on record and the run stops.
    bool skipFolder = false;
    if (host_.unattended())
        platform::eventlog::report(platform::eventlog::EventType::Error, event);
    else if (!host_.abortRequested())
        skipFolder = host_.okCancelBox(box + CrLf + CrLf + QStringLiteral("Click OK to skip this Folder.") + CrLf +
                                       QStringLiteral("Click Cancel to stop all transfers."));
    host_.setItemState(place.sourceKey, ItemState::Failed);
    host_.setItemState(place.folderKey, ItemState::Failed);
    if (!skipFolder)
        host_.requestAbort();
    return Step::StopFolder;
}

}  // namespace copyengine
