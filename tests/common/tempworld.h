#pragma once

#include "common/qtprint.h"

#include <QString>
#include <QTemporaryDir>

// A temporary world for one test: drive C:, a network folder, a data folder,
// an event log file and a registry export file (none until a test writes it)
// in a temporary folder, set through the platform's
// settings (the environment) for the test's lifetime. Nothing touches the
// real home folder.
class TempWorld {
public:
    // network: a folder to copy as the network folder (empty: an empty network).
    explicit TempWorld(const QString& network = {});
    ~TempWorld();
    TempWorld(const TempWorld&) = delete;
    TempWorld& operator=(const TempWorld&) = delete;

    QString root() const { return dir_.path(); }
    QString driveC() const { return root() + "/drive_c"; }
    QString network() const { return root() + "/network"; }
    QString appData() const { return root() + "/appdata"; }
    QString eventLog() const { return root() + "/events.log"; }
    QString registryFile() const { return root() + "/registry.reg"; }

    // Creates a domain folder, with a domain.ini when error or delay is set.
    void addDomain(const QString& domain, int error = 0, int delayMs = 0) const;
    // Creates a node folder with its node.ini (the text after "[node]\n") and a C$ share.
    void addNode(const QString& domain, const QString& node, const QString& nodeIni = {}) const;

    // The event log file's lines (empty when none was written).
    QStringList eventLogLines() const;
    // The shell pipe's work files of one process in drive C: (its batch file,
    // its output and its lock), whatever part follows the process id.
    QStringList workFiles(qint64 pid) const;

    // Writes a file (creating its folders) with the given bytes.
    static void writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);

    // The fixture folder of the tests (tests/fixtures) and the examples folder.
    static QString fixtures();
    static QString examples();

private:
    QTemporaryDir dir_;
    QByteArray saved_[5];
    bool had_[5] = {};
};
