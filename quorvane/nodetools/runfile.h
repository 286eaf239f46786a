#pragma once

#include <QString>
#include <QStringList>

#include "quorvane/support/runguard.h"

// The file of one run over all selected nodes: opened for each block and
// closed again, so that a reader sees each block at once and nothing the user
// starts during the run's yields can take its lines elsewhere. A file that
// cannot be written is reported once (a box and a history entry, with the
// run's name) and the run goes on in the history log alone.
namespace nodetools {

class RunFile {
public:
    // runner: the run's name its failures are reported with; windowsPath: the
    // file (empty when CreateLogPath could not give one: nothing is written).
    RunFile(const QString& runner, const QString& windowsPath);

    bool usable() const { return !local_.isEmpty(); }
    const QString& path() const { return path_; }

    // Empties the file (or creates it).
    void createAnew();
    // Appends the lines, each ended with CR LF.
    void append(const QStringList& lines);

private:
    void fail(const QString& error);

    QString runner_;
    QString path_;
    QString local_;
};

// The version line of the files' headers: "# Tessavolt Quorvane v" and the
// program's version.
QString RunVersionLine();

// Claims a run over all selected nodes: none starts inside another, nor inside
// a copy run that Abort is stopping (its start and end would clear the abort).
inline modQuorvane::RunGuard AllNodesRun()
{
    using modQuorvane::RunKind;
    return modQuorvane::RunGuard(RunKind::AllNodes, {RunKind::AllNodes, RunKind::Copy});
}

}  // namespace nodetools
