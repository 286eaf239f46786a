#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "quorvane/copyengine/core/copylog.h"
#include "platform/core/paths.h"
#include "quorvane/copyengine/core/fileops.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/support/historycolors.h"

// The copy run: the copy plan carried out on every destination node, in the
// order the nodes were added. In copy mode each source is copied into each
// of its destination folders (a missing folder is made first, an existing
// copy backed up first when backups are on); in delete mode the copies are
// deleted. Every step goes to the history log and the copy log; a failure
// asks whether to skip the rest of the folder or stop all transfers, and an
// unattended run stops at the first failure.
//
// The run needs no widgets: what it shows, asks and uses of the program goes
// through a Host, which the main window implements for both the interactive
// and the unattended run.
namespace copyengine {

// What the copy-paths tree shows on an item of the plan during a run.
enum class ItemState {
    Working,         // the run has reached the item (image 8)
    Done,            // a source copied or deleted (image 2)
    Failed,          // a source, folder or node that failed (image 1)
    FolderFinished,  // a folder whose sources were all walked (images 19 and 20)
};

using modQuorvane::ErrorColor;
using modQuorvane::HeadingColor;
using modQuorvane::OutputColor;
using modQuorvane::PlainColor;

class Host {
public:
    virtual ~Host() = default;

    // ---- What the run shows ------------------------------------------------
    // One entry of the history log.
    virtual void writeHistory(const QString& text, bool bold, std::uint32_t color) = 0;
    // The status text.
    virtual void setStatus(const QString& text) = 0;
    // The sources reached so far in this run and the percentage done (0 to 99).
    virtual void setProgress(qint64 reached, int percent) = 0;
    // An item of the plan, by the key of copyplan::CopyPlan (node name,
    // folderKey, sourceKey).
    virtual void setItemState(const QString& key, ItemState state) = 0;

    // ---- Questions -----------------------------------------------------------
    // True for an unattended run: no box; failures go to the event log.
    virtual bool unattended() const = 0;
    // A critical box with OK and Cancel titled with the window's caption;
    // true when OK was pressed. Asked only in an interactive run.
    virtual bool okCancelBox(const QString& text) = 0;

    // ---- The run's pace ------------------------------------------------------
    // Lets the window handle what is pending (repaints, Abort).
    virtual void yield() = 0;
    virtual bool abortRequested() const = 0;
    // Stops all transfers (the program-wide abort flag).
    virtual void requestAbort() = 0;

    // ---- Services --------------------------------------------------------------
    // Makes a destination folder (a Windows path ending with "\") with the
    // console's mkdir; returns what the command wrote on its error output.
    virtual QString makeFolder(const QString& folderPath) = 0;
    // True the first time a node (its name in capitals) is asked for in this
    // program run; from then on it counts as tried.
    virtual bool firstUse(const QString& nodeName) = 0;
    // Connects to a node for the current user; reports a failure itself.
    virtual bool checkConnection(const QString& nodeName) = 0;
    // The temporary file a copy is writing (a local path) so that it can be
    // removed if the program ends meanwhile; an empty text once it is gone.
    virtual void unfinishedFile(const QString& localPath) = 0;
};

// What a run is told when it starts; fixed for the whole run.
struct RunSettings {
    bool deleteMode = false;
    bool backup = false;
    QString caption;      // the main window's caption
    QString localNode;    // this computer's name, for the copy log's header
    QString userName;     // the user's name, likewise
    QString copyLogPath;  // the copy log (a Windows path); empty when it has none
};

struct RunResult {
    bool logOpened = false;
    bool cancelled = false;    // Abort, a failure answered Cancel, or an unattended failure
    bool failed = false;       // a failure was reported or a node was skipped
    qint64 reached = 0;        // sources reached
    qint64 filesDone = 0;      // sources copied or deleted
    qint64 bytesDone = 0;
    qint64 activeNs = 0;       // time spent in mkdir, backups, copies and deletes, in nanoseconds
    // Complete: every source of every node was done.
    bool complete() const { return logOpened && !cancelled && !failed; }
};

class CopyRun {
public:
    CopyRun(Host& host, RunSettings settings);

    // Opens the copy log. When it cannot be opened, says so (a box and a
    // history entry, or unattended an event-log error) and returns false.
    bool openLog();
    // The copy log's Windows path.
    const QString& logPath() const { return settings_.copyLogPath; }

    // Walks the nodes (their sources counted for the progress) and writes
    // the summary. Without an open copy log no node is walked and only the
    // history gets the summary.
    void run(const QList<copyplan::Node>& nodes);

    // The walk of one destination node: its folders and their sources.
    void RecurseCopyPath(const copyplan::Node& node);

    // The program ends while the run is paused (in a yield or a box) and
    // nothing of it will resume: the cancel block, with the reason on a line
    // of its own, and the summary of what was done are written now. Nothing
    // once the summary has been written.
    void endNow(const QString& reason);

    const RunResult& result() const { return result_; }

private:
    enum class Step { Next, StopFolder };
    enum class Failure { Folder, Backup, Transfer };
    // The destination folder: there (found or made), not made, or there but
    // not to be used (a step out of its share).
    enum class FolderState { Ready, Failed, Denied };

    // A share or drive a run reads or writes, held open while the run works
    // on it: every path of the run on it is taken beneath it.
    struct HeldRoot {
        platform::paths::Root root;
        platform::beneath::Folder folder;
        QString error;  // why it can't be used; empty when it can
    };
    // The plan folder being written: where it is beneath its root once found,
    // and its names.
    struct Destination {
        std::shared_ptr<HeldRoot> root;
        QStringList names;      // the Windows path's names after the root
        QString relative;       // found beneath the root
        bool found = false;
        QString local() const;  // its local path, for the temporary's announcement
        FolderNames entries;
    };

    struct Place;  // the node, folder and source being handled
    Step sourceStep(const Place& place);
    // The destination folder opened into *folder, made first when missing.
    FolderState ensureFolder(const Place& place, platform::beneath::Folder* folder);
    // Opens the destination folder, looking it up first when it was not
    // found before; 0, ENOENT (not there), or an errno with lastErrorText_ set.
    int openDestination(const Place& place, platform::beneath::Folder* folder);
    Step transfer(const Place& place, const platform::beneath::Folder& folder, const QString& name,
                  const LookUp& destination, const struct stat& seen);
    Step succeed(const Place& place, qint64 size);
    // The root of a Windows path, held open while it is in use: a few roots
    // used last are kept (the shares of the node being walked, the drive
    // and shares the sources come from), the others let go.
    std::shared_ptr<HeldRoot> heldRoot(const platform::paths::Split& split, const QString& windowsPath);
    // The walk has left a node: its shares are let go.
    void leaveNode(const QString& nodeText);
    void walkNode(const copyplan::Node& node);
    // The destination's names, read again when the folder was changed by
    // another since the run last read or wrote it; the name as it stands.
    std::optional<QString> findName(const platform::beneath::Folder& folder, const QString& name, bool readAgain);
    // What a copy into the destination folder reports: its slices, its
    // temporary file, and its changes of the folder (to its names).
    CopyHooks copyHooks(const platform::beneath::Folder& folder);
    // The source, opened beneath its root.
    SourceFile openSource(const Place& place);
    Step fail(Failure kind, const Place& place);
    void writeCancel(const QString& reason = {});
    void writeSummary();
    // Says that the copy log can't be made or written (a box and a history
    // entry, or unattended an event-log error), with the reason.
    void reportLogFailure(const QString& reason);
    QString mode(const char* copy, const char* remove) const;
    void log(const QString& text) { log_.writeLine(text); }
    // Each operation's time is added whole; it is turned into seconds once,
    // for the summary.
    void addActive(const QElapsedTimer& timer) { result_.activeNs += timer.nsecsElapsed(); }

    Host& host_;
    RunSettings settings_;
    RunResult result_;
    CopyLog log_;
    QString localLogPath_;
    QElapsedTimer runClock_;  // from CopyStartTime
    bool summarized_ = false;  // the summary has been written
    qint64 progressMax_ = 2;
    QString lastErrorText_;
    QString backupPath_;
    // The roots held, by the root's name (paths::Split::root), the one used
    // last at the end; at most MaxHeldRoots.
    static constexpr qsizetype MaxHeldRoots = 8;
    QList<QPair<QString, std::shared_ptr<HeldRoot>>> roots_;
    Destination destination_;
    // The Windows folder of the last source mapped, and where it is.
    QString sourceFolder_;
    std::shared_ptr<HeldRoot> sourceRoot_;
    platform::paths::Mapped sourceRelative_;
};

// The time stamp of a backup's name: the day without a leading zero, the
// abbreviated month, the year's two digits, "_", hours (00 to 23), minutes, seconds.
QString backupStamp(const QDateTime& moment);

}  // namespace copyengine
