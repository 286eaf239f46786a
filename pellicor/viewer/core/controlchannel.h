#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "pellicor/viewer/core/tailfollower.h"

namespace pellicor::viewer {

// The channel through which Quorvane hands files to this viewer: an empty
// file "<process id>.control" that the viewer creates (owner-only) and
// follows, and to which the sender appends paths, each ending in CR LF.
//
// Every line read is one path; empty lines are skipped. A piece without a
// line end is taken as one path once it has stayed unchanged for one poll,
// so a sender that writes no line end still works and a path written in two
// pieces is taken once, whole. A line (or piece) longer than any path can be
// is dropped, reported by lineDropped; what follows it is read at once.
class ControlChannel : public QObject {
    Q_OBJECT
public:
    explicit ControlChannel(QObject* parent = nullptr);
    ~ControlChannel() override;

    // The longest path a hand-over can carry: "Z:" and the longest local
    // path (PATH_MAX less its terminating NUL). A longer line is no path.
    static constexpr qsizetype LongestPath = 2 + 4095;

    // The control file's name for a process.
    static QString fileName(qint64 pid);

    // Removes the control files in folder that belong to viewers no longer
    // running: named after a process id that no process has, or one that
    // runs another program than executableName (the id was taken again).
    // The file of ownPid stays; so does every other file.
    static void removeLeftOver(const QString& folder, qint64 ownPid, const QString& executableName);

    // Creates the empty control file of process pid in folder (a file left
    // there by an ended process of the same id is replaced) and opens it for
    // following. The poll timer is not started.
    FileError create(const QString& folder, qint64 pid);
    QString path() const { return path_; }

    // Polls every interval milliseconds, handing each path on by pathReceived.
    void start(int intervalMs);
    bool isActive() const { return timer_.isActive() || inTick_; }

    // One poll: the paths that are complete now.
    QStringList poll(FileError* error);

    // Stops polling, closes the file and deletes it.
    void shutdown();

signals:
    void pathReceived(const QString& path);
    // Reading the control file failed; the channel has stopped.
    void failed(const FileError& error);
    // A line longer than LongestPath was dropped (length: what was read of
    // it when it was found too long); the channel goes on.
    void lineDropped(qint64 length);

private:
    void tick();

    QString path_;
    TailFollower follower_;
    QTimer timer_;
    QString pending_;       // text after the last line end
    bool pendingSeen_ = false;  // pending_ was there at the previous poll already
    bool skipping_ = false;     // in a line dropped already, up to its end
    int interval_ = 0;
    bool inTick_ = false;
    bool shutDown_ = false;
};

}  // namespace pellicor::viewer
