// The copy engine against cp: a plan of 2,000 files (1 GiB, 1 KiB to 20 MiB,
// in 200 folders) copied to 4 nodes of a temporary network folder.
//  1. The destination folders exist (a re-deployment): the engine's time
//     against "cp -r" of the same files into the same folders; target: at
//     most 1.5 times cp's time.
//  2. The folders are new: each is made by the console's mkdir through the
//     shell pipe; the time per made folder against the pipe's round trip for
//     "ver"; target: at most the round trip plus 5 ms.
// And the share of the run that the history entries, progress and yields
// take: the same run with a host that shows nothing, against the window's.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

#include "filesizes.h"
#include "platform/core/paths.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyengine/copyrunner.h"
#include "quorvane/copyengine/core/copyrun.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/cmdline.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

namespace {

constexpr int Folders = 200;
constexpr int FilesPerFolder = 10;
constexpr qint64 MaxSize = qint64(20) << 20;
const QStringList Nodes = {"ATLAS", "BOREAS", "CALLISTO", "DELPHI"};

struct World {
    World()
    {
        root = dir.path();
        QDir().mkpath(root + "/drive_c/Logs");
        for (const QString& node : Nodes) {
            QDir().mkpath(root + "/network/CORP/" + node + "/C$");
            QFile ini(root + "/network/CORP/" + node + "/node.ini");
            if (ini.open(QIODevice::WriteOnly))
                ini.write("[node]\r\naddress=127.0.0.2\r\n");
        }
        qputenv("QUORVANE_DRIVE_C", QFile::encodeName(root + "/drive_c"));
        qputenv("QUORVANE_NETWORK", QFile::encodeName(root + "/network"));
        qputenv("QUORVANE_APPDATA", QFile::encodeName(root));

        const QList<qint64> sizes = bench::spreadFileSizes(Folders * FilesPerFolder);
        QByteArray block(MaxSize, '\0');
        QRandomGenerator random(7);
        for (qsizetype i = 0; i < block.size(); i += 4)
            *reinterpret_cast<quint32*>(block.data() + i) = random.generate();
        for (int f = 0; f < Folders; ++f) {
            const QString folder = QStringLiteral("%1/src/d%2").arg(root).arg(f, 3, 10, QLatin1Char('0'));
            QDir().mkpath(folder);
            for (int n = 0; n < FilesPerFolder; ++n) {
                const QString path = QStringLiteral("%1/file%2.bin").arg(folder).arg(n);
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write(block.constData() + (f * 131 + n * 17) % 4096, sizes.at(f * FilesPerFolder + n));
                sources[QStringLiteral("\\C$\\Deploy\\d%1\\").arg(f, 3, 10, QLatin1Char('0'))]
                    << platform::paths::toWindows(path).path;
            }
        }
    }

    // The plan's nodes in copy order.
    QList<copyplan::Node> nodes() const
    {
        copyplan::CopyPlan plan;
        for (const QString& node : Nodes) {
            plan.addNode("\\\\" + node);
            for (auto it = sources.cbegin(); it != sources.cend(); ++it)
                for (const QString& source : it.value())
                    plan.addSource("\\\\" + node, it.key(), source);
        }
        return plan.nodes();
    }

    void removeDeployments() const
    {
        for (const QString& node : Nodes)
            QDir(root + "/network/CORP/" + node + "/C$/Deploy").removeRecursively();
    }

    QTemporaryDir dir;
    QString root;
    QMap<QString, QStringList> sources;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// A host that shows nothing; folders are made through the shell pipe.
class QuietHost : public copyengine::Host {
public:
    void writeHistory(const QString&, bool, std::uint32_t) override {}
    void setStatus(const QString&) override {}
    void setProgress(qint64, int) override {}
    void setItemState(const QString&, copyengine::ItemState) override {}
    bool unattended() const override { return true; }
    bool okCancelBox(const QString&) override { return false; }
    void yield() override {}
    bool abortRequested() const override { return false; }
    void requestAbort() override {}
    QString makeFolder(const QString& folderPath) override
    {
        ++folders;
        QElapsedTimer timer;
        timer.start();
        const QString output = modQuorvane::ShellPipe(QStringLiteral("mkdir ") + modQuorvane::MakeDosPath(folderPath));
        folderMs << double(timer.nsecsElapsed()) / 1e6;
        // The round trip of "ver" at the same moment, under the same load.
        if (withVer) {
            timer.restart();
            modQuorvane::ShellPipe(QStringLiteral("ver "));
            verMs << double(timer.nsecsElapsed()) / 1e6;
        }
        return output;
    }
    bool firstUse(const QString&) override { return false; }
    bool checkConnection(const QString&) override { return true; }
    void unfinishedFile(const QString&) override {}
    int folders = 0;
    bool withVer = false;
    QList<double> folderMs;  // the time each folder took to make
    QList<double> verMs;     // the round trip of "ver" after each
};

// The processor time the process has used so far, in seconds.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double engineSeconds(const World& world, copyengine::Host& host, qint64* files)
{
    const QList<copyplan::Node> nodes = world.nodes();
    copyengine::RunSettings settings;
    settings.caption = "Quorvane";
    settings.copyLogPath = "C:\\Logs\\bench.log";
    QElapsedTimer timer;
    timer.start();
    copyengine::CopyRun run(host, settings);
    run.openLog();
    run.run(nodes);
    *files = run.result().filesDone;
    return double(timer.nsecsElapsed()) / 1e9;
}

double cpSeconds(const World& world)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString& node : Nodes) {
        const QString target = world.root + "/network/CORP/" + node + "/C$/Deploy";
        QDir().mkpath(target);
        QProcess::execute("cp", {"-r", world.root + "/src/.", target});
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

double verRoundTripMs()
{
    QList<double> times;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        modQuorvane::ShellPipe(QStringLiteral("ver "));
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// The same run in the real window (offscreen): history entries, the status,
// the progress bar, the Abort caption, the tree's images and the yields.
double windowSeconds(const World& world, double* cpu)
{
    frmQuorvane form;
    form.Form_Load();
    for (const QString& node : Nodes) {
        const QString name = "\\\\" + node;
        form.AddDestNode(name);
        const int index = form.tvwCopyPath->index(form.tvwCopyPath->node(name));
        for (auto it = world.sources.cbegin(); it != world.sources.cend(); ++it)
            for (const QString& source : it.value())
                form.AddSrcNode(index, it.key(), source);
    }
    form.tvwCopyPath_Click();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    form.cmdGO_Click();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    *cpu = cpuSeconds() - cpuBefore;
    if (!form.copyRunner().complete())
        std::printf("the run in the window did not complete\n");
    return seconds;
}

// What writing the copy log's lines of a run costs: the blocks of 8,000 sources.
double copyLogSeconds(const World& world)
{
    copyengine::CopyLog log;
    QString error;
    log.open(world.root + "/drive_c/Logs/blocks.log", &error);
    const QString announcement = "Copying: \r\nZ:\\tmp\\src\\d000\\file0.bin\r\nTo: \\\\ATLAS\\C$\\Deploy\\d000\\";
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Folders * FilesPerFolder * int(Nodes.size()); ++i) {
        log.writeLine(announcement);
        log.writeLine("Success.\r\n");
    }
    return double(timer.nsecsElapsed()) / 1e9;
}


}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    modQuorvane::StateScope state;
    World world;
    bool missed = false;

    // 1. Folders that exist: cp first lays them down, then each side in turn.
    cpSeconds(world);
    QList<double> engine;
    QList<double> cp;
    qint64 files = 0;
    for (int round = 0; round < 3; ++round) {
        cp << cpSeconds(world);
        QuietHost host;
        engine << engineSeconds(world, host, &files);
    }
    const double ratio = median(engine) / median(cp);
    std::printf("existing folders: engine %.2f s, cp -r %.2f s, ratio %.2f (target at most 1.5), %lld files\n",
                median(engine), median(cp), ratio, static_cast<long long>(files));
    missed |= ratio > 1.5;

    // 2. New folders, made through the shell pipe's mkdir.
    world.removeDeployments();
    QuietHost host;
    host.withVer = true;
    engineSeconds(world, host, &files);
    const double perFolderMs = median(host.folderMs);
    const double verMs = median(host.verMs);
    std::printf("new folders: %d made, median %.1f ms each; the pipe's round trip for ver right after each, median "
                "%.1f ms (target at most %.1f ms); ver alone, idle: %.1f ms\n",
                host.folders, perFolderMs, verMs, verMs + 5.0, verRoundTripMs());
    missed |= perFolderMs > verMs + 5.0;

    // 3. What showing the run costs: the window's run between two quiet
    // ones (the folders exist), in processor time, which the disk's pace
    // does not blur; and the copy log's writes on their own.
    QuietHost first;
    double cpu = cpuSeconds();
    const double quietBefore = engineSeconds(world, first, &files);
    const double quietCpuBefore = cpuSeconds() - cpu;
    double windowCpu = 0;
    const double window = windowSeconds(world, &windowCpu);
    QuietHost second;
    cpu = cpuSeconds();
    const double quietAfter = engineSeconds(world, second, &files);
    const double quietCpu = (quietCpuBefore + cpuSeconds() - cpu) / 2;
    const double logSeconds = copyLogSeconds(world);
    std::printf("in the window: %.2f s (processor %.2f s); without it: %.2f s and %.2f s (processor %.2f s): the "
                "history entries, status, progress, tree images and yields take %.0f%% of the run's processor time; "
                "the copy log's %lld blocks take %.2f s (%.0f%% of the window's run)\n",
                window, windowCpu, quietBefore, quietAfter, quietCpu,
                100.0 * std::max(0.0, windowCpu - quietCpu) / windowCpu,
                static_cast<long long>(Folders) * FilesPerFolder * Nodes.size() * 2, logSeconds,
                100.0 * logSeconds / window);
    return missed ? 1 : 0;
}
