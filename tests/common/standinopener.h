#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A stand-in for the desktop's opener (xdg-open), a real program: it notes
// the target it is given, takes its time, then ends with its exit code, as
// xdg-open ends with an error when nothing on the machine opens the target.
// For its lifetime it is the shell's opener (QUORVANE_OPENER) and the text
// editor's default; the earlier setting comes back after it.
class StandInOpener {
public:
    // Writes the program into folder; it runs about delayMs before it ends.
    StandInOpener(const QString& folder, int exitCode, int delayMs = 300);
    ~StandInOpener();
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    QString path() const { return path_; }
    // The targets it was started on, in order.
    QStringList targets() const;

private:
    QString path_;
    bool hadOpener_ = false;
    QByteArray opener_;
};
