#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// Turns the requests to end the process that the system sends (SIGTERM,
// SIGINT, SIGHUP: the session ends, the user presses Ctrl+C) into a signal on
// the event loop, so that a program can close in order. One watch at a time.
namespace platform {

class TerminationWatch : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatch(QObject* parent = nullptr);
    ~TerminationWatch() override;

    // False when the watch could not be set up (the signals then end the
    // process as they would without it).
    bool isActive() const { return notifier_ != nullptr; }

    // The name of a signal as a report gives it: "SIGTERM", "SIGINT",
    // "SIGHUP", else "signal N".
    static QString signalName(int signalNumber);

signals:
    void requested(int signalNumber);

private:
    void readSignal();

    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
