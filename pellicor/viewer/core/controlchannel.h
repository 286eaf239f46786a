#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "pellicor/viewer/core/tailfollower.h"

// The channel through which Quorvane hands files to this viewer: an empty
// file "<process id>.control" that the viewer creates (owner-only) and
// follows, and to which the sender appends paths, each ending in CR LF.
//
// Every line read is one path; empty lines are skipped. A piece without a
// line end is taken as one path once it has stayed unchanged for one poll,
// so a sender that writes no line end still works and a path written in two
// pieces is taken once, whole.
class ControlChannel : public QObject {
    Q_OBJECT
public:
    explicit ControlChannel(QObject* parent = nullptr);
    ~ControlChannel() override;

    // The control file's name for a process.
    static QString fileName(qint64 pid);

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

private:
    void tick();

    QString path_;
    TailFollower follower_;
    QTimer timer_;
    QString pending_;       // text after the last line end
    bool pendingSeen_ = false;  // pending_ was there at the previous poll already
    bool inTick_ = false;
    bool shutDown_ = false;
};
