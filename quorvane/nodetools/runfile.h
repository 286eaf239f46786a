#pragma once

#include <QString>
#include <QStringList>

// The file of one run over all selected nodes: opened for each block and
// closed again, so that a reader sees each block at once and nothing the user
// starts during the run's yields can take its lines elsewhere. A file that
// cannot be written is reported once (a box and a history entry, with the
// run's name) and the run goes on in the history log alone.
namespace modQuorvane {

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

// Makes a run over all selected nodes the only one while it lasts: it yields
// between nodes, and neither the Abort button (which frees the trees before
// the run has finished its node) nor a menu opened meanwhile may start a second
// run inside it. started() is false when another run is under way; the run
// then does nothing.
class AllNodesRunScope {
public:
    AllNodesRunScope();
    ~AllNodesRunScope();
    AllNodesRunScope(const AllNodesRunScope&) = delete;
    AllNodesRunScope& operator=(const AllNodesRunScope&) = delete;
    bool started() const { return started_; }

private:
    bool started_;
};

}  // namespace modQuorvane
