// The copy road against "cp -r" and "rsync -a" of the same files into the
// same folders, measured in one run of this program on a disk (not tmpfs),
// alternating, medians of three. The copies are those of the unattended run
// (quorvane started with a configuration file), from its start to its end.
//  1. small:   20,000 files of 1 KiB in 200 existing folders to one node;
//              target: at most 2 times cp's time.
//  2. onefolder: 10,000 new files into one existing folder (the folder is
//              emptied before each copy); target: at most 3 times cp's time.
//  3. large:   2,000 files of 512 KiB in 200 existing folders to 4 nodes;
//              target: at most 1.3 times cp's time.
//  4. manynodes: 2 files of 1 KiB into an existing folder on each of 1,100
//              nodes, the run under a limit of 1,024 open files (Debian's
//              default `ulimit -n`), and the same on 550 nodes; target: the
//              run completes, and its processor time per node on 1,100 nodes
//              is at most 1.25 times that on 550 (linear in the nodes; the
//              wall time is shown beside). cp -r and rsync -a (one process a
//              node) are measured beside it.
// The network folder holds three domains of 40 nodes each (CORP as many as
// the plan has).
//
// How to run: build with -DQUORVANE_BENCH=ON (tools/bench/run does), then
//   build/bench/bin/bench_copyroad [small|onefolder|large|manynodes] [--dir FOLDER]
// FOLDER is where the files are made (default: the current folder; give one
// on a disk, not a tmpfs). rsync -a is measured when rsync is installed. The
// program exits non-zero when a target is missed. For the system calls per
// file: "bench_copyroad small --make-only" makes the files and the network
// folder, keeps them, and prints the environment and command line of the
// unattended run, to be run under strace -f -c.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

#include "platform/core/paths.h"
#include "unattendedrun.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/copyplan/core/copyplan.h"

namespace {

// The processor time (user and system) of the ended child processes so far.
double childrenCpuSeconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A measured copy: its wall time and the processor time it took.
struct Times {
    double wall = 0;
    double cpu = 0;
};

// Measures a copy made by child processes that have ended when it returns.
template <typename Copy>
Times measure(Copy copy)
{
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    copy();
    return {double(timer.nsecsElapsed()) / 1e9, childrenCpuSeconds() - cpuBefore};
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Shape {
    const char* name;
    const char* what;
    QStringList nodes;
    int folders;    // source folders (each a destination folder), or 0: one flat folder
    int files;      // files in all
    qint64 size;    // bytes a file
    bool fresh;     // the destination folder is emptied before each copy
    double target;  // the most the run may take, in cp's times; 0: none
    rlim_t openFiles = 0;  // the run's limit of open files; 0: the one in force
};

// Names for n nodes.
QStringList nodeNames(int n)
{
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0'));
    return names;
}

class World {
public:
    World(const Shape& shape, const QString& parent) : shape_(shape), dir_(parent + "/copyroad-XXXXXX")
    {
        root_ = dir_.path();
        QDir().mkpath(root_ + "/drive_c/Logs");
        makeNetwork(root_, shape.nodes);
        QByteArray block(shape.size + 4096, '\0');
        QRandomGenerator random(7);
        for (qsizetype i = 0; i + 4 <= block.size(); i += 4)
            *reinterpret_cast<quint32*>(block.data() + i) = random.generate();

        copyplan::CopyPlan plan;
        for (const QString& node : shape.nodes)
            plan.addNode("\\\\" + node);
        const int folders = qMax(shape.folders, 1);
        const int perFolder = shape.files / folders;
        for (int f = 0; f < folders; ++f) {
            const QString name = shape.folders ? QStringLiteral("d%1").arg(f, 3, 10, QLatin1Char('0')) : QString();
            const QString sourceFolder = shape.folders ? root_ + "/src/" + name : root_ + "/src";
            QDir().mkpath(sourceFolder);
            for (int n = 0; n < perFolder; ++n) {
                const QString path = QStringLiteral("%1/file%2.bin").arg(sourceFolder).arg(n);
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write(block.constData() + (f * 131 + n * 17) % 4096, shape.size);
                const QString destination = shape.folders ? "\\C$\\Deploy\\" + name + "\\" : QStringLiteral("\\C$\\Deploy\\");
                for (const QString& node : shape.nodes)
                    plan.addSource("\\\\" + node, destination, platform::paths::toWindows(path).path);
            }
            for (const QString& node : shape.nodes)
                QDir().mkpath(deploy(node) + (shape.folders ? "/" + name : QString()));
        }
        QFile config(root_ + "/plan.xml");
        if (config.open(QIODevice::WriteOnly))
            config.write(copyplan::writeConfiguration(plan, 0xFFFFFF, {}, {}));
    }

    // Keeps the files, and prints how to run the unattended run on them.
    void keep()
    {
        dir_.setAutoRemove(false);
        std::printf("QUORVANE_DRIVE_C=%s/drive_c QUORVANE_NETWORK=%s/network QUORVANE_APPDATA=%s "
                    "QUORVANE_EVENTLOG=%s/events.log %s/quorvane %s/plan.xml\n",
                    qPrintable(root_), qPrintable(root_), qPrintable(root_), qPrintable(root_),
                    qPrintable(QCoreApplication::applicationDirPath()), qPrintable(root_));
    }

    QString deploy(const QString& node) const { return root_ + "/network/CORP/" + node + "/C$/Deploy"; }

    // Empties the destination folders when the copies are to be new files.
    void prepare() const
    {
        if (!shape_.fresh)
            return;
        for (const QString& node : shape_.nodes) {
            QDir(deploy(node)).removeRecursively();
            QDir().mkpath(deploy(node));
        }
        QProcess::execute("sync", {});
    }

    Times cpTimes() const
    {
        prepare();
        return measure([&] {
            for (const QString& node : shape_.nodes)
                QProcess::execute("cp", {"-r", root_ + "/src/.", deploy(node)});
        });
    }

    Times rsyncTimes() const
    {
        prepare();
        return measure([&] {
            for (const QString& node : shape_.nodes)
                QProcess::execute("rsync", {"-a", root_ + "/src/", deploy(node) + "/"});
        });
    }

    // The unattended run; its exit status in *status.
    Times quorvaneTimes(int* status) const
    {
        prepare();
        QFile::remove(root_ + "/events.log");
        QDir(root_ + "/drive_c/Logs").removeRecursively();
        QDir().mkpath(root_ + "/drive_c/Logs");
        QProcess process;
        const Times times = measure([&] {
            startUnattended(process, root_, shape_.openFiles);
            process.waitForFinished(-1);
        });
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return times;
    }

    // Whether every node's copy holds every source file, byte for byte.
    bool copiesWhole() const
    {
        for (const QString& node : shape_.nodes) {
            if (QProcess::execute("diff", {"-r", "-q", root_ + "/src", deploy(node)}) != 0)
                return false;
        }
        return true;
    }

private:
    Shape shape_;
    QTemporaryDir dir_;
    QString root_;
};

struct Medians {
    double quorvane = 0;     // wall time, seconds
    double quorvaneCpu = 0;  // processor time (user and system), seconds
    bool kept = false;
};

// Each side three times, alternating; kept when the target is.
Medians compare(const Shape& shape, const QString& parent)
{
    const World world(shape, parent);
    const bool rsync = !QStandardPaths::findExecutable("rsync").isEmpty();
    world.cpTimes();  // every side starts from warm caches
    QList<double> cp, cpCpu, rs, rsCpu, quorvane, quorvaneCpu;
    int status = 0;
    for (int round = 0; round < 3; ++round) {
        const Times c = world.cpTimes();
        cp << c.wall;
        cpCpu << c.cpu;
        if (rsync) {
            const Times r = world.rsyncTimes();
            rs << r.wall;
            rsCpu << r.cpu;
        }
        int runStatus = 0;
        const Times q = world.quorvaneTimes(&runStatus);
        quorvane << q.wall;
        quorvaneCpu << q.cpu;
        status |= runStatus;
    }
    const bool whole = world.copiesWhole();
    const double ratio = median(quorvane) / median(cp);
    const QString target = shape.target > 0 ? QString::asprintf(" (target at most %.1f)", shape.target) : QString();
    std::printf("%s: unattended run %.2f s, cp -r %.2f s, rsync -a %s, ratio to cp %.2f%s%s%s\n", shape.what,
                median(quorvane), median(cp),
                rsync ? qPrintable(QString::asprintf("%.2f s", median(rs))) : "not installed", ratio,
                qPrintable(target), status ? ", a run did not complete" : "",
                whole ? "" : ", a copy differs from its source");
    std::printf("  processor time (user and system): unattended run %.2f s, cp -r %.2f s, rsync -a %s\n",
                median(quorvaneCpu), median(cpCpu), rsync ? qPrintable(QString::asprintf("%.2f s", median(rsCpu))) : "-");
    std::fflush(stdout);
    return {median(quorvane), median(quorvaneCpu), (shape.target <= 0 || ratio <= shape.target) && status == 0 && whole};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QString parent = QDir::currentPath();
    const qsizetype dir = arguments.indexOf("--dir");
    if (dir >= 0 && dir + 1 < arguments.size()) {
        parent = arguments.at(dir + 1);
        arguments.remove(dir, 2);
    }
    const bool makeOnly = arguments.removeAll("--make-only") > 0;
    const QString only = arguments.value(0);
    const Shape shapes[] = {
        {"small", "20,000 files of 1 KiB in 200 existing folders, 1 node", {"PC01"}, 200, 20'000, 1024, false, 2.0},
        {"onefolder", "10,000 new files into one existing folder, 1 node", {"PC01"}, 0, 10'000, 1024, true, 3.0},
        {"large", "2,000 files of 512 KiB in 200 existing folders, 4 nodes", {"ATLAS", "BOREAS", "CALLISTO", "DELPHI"},
         200, 2'000, 512 * 1024, false, 1.3},
    };
    const Shape many[] = {
        {"manynodes", "2 files of 1 KiB on each of 550 nodes, at most 1,024 open files", nodeNames(550), 0, 2, 1024,
         false, 0, 1024},
        {"manynodes", "2 files of 1 KiB on each of 1,100 nodes, at most 1,024 open files", nodeNames(1100), 0, 2, 1024,
         false, 0, 1024},
    };
    bool kept = true;
    for (const Shape& shape : shapes) {
        if (!only.isEmpty() && only != shape.name)
            continue;
        if (makeOnly) {
            World(shape, parent).keep();
            continue;
        }
        kept &= compare(shape, parent).kept;
    }
    if (only.isEmpty() || only == "manynodes") {
        if (makeOnly) {
            World(many[1], parent).keep();
            return 0;
        }
        const Medians half = compare(many[0], parent);
        const Medians whole = compare(many[1], parent);
        // Judged by the processor time the run takes, which the other work
        // of a shared machine does not add to; the wall time is shown beside.
        const double cpuHalf = half.quorvaneCpu / 550 * 1000;
        const double cpuWhole = whole.quorvaneCpu / 1100 * 1000;
        const bool linear = cpuWhole <= 1.25 * cpuHalf;
        std::printf("per node: processor time %.2f ms on 550 nodes, %.2f ms on 1,100 nodes, %.2f times (target at "
                    "most 1.25); wall time %.2f ms and %.2f ms\n",
                    cpuHalf, cpuWhole, cpuWhole / cpuHalf, half.quorvane / 550 * 1000, whole.quorvane / 1100 * 1000);
        std::fflush(stdout);
        kept &= half.kept && whole.kept && linear;
    }
    return kept ? 0 : 1;
}
