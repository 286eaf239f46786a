// The unattended run (quorvane started with a configuration file) against
// "cp -r" of the same files into the same existing folders, measured in one
// run of this program, alternating, medians of three:
//  1. 20,000 files of 1 KiB in 200 folders to one node; target: at most 3
//     times cp's time.
//  2. 2,000 files (1 GiB, 1 KiB to 20 MiB) in 200 folders to 4 nodes; target:
//     at most 1.2 times cp's time.
// The network folder holds three domains of 40 nodes each, so that mapping a
// node's path costs what it costs in a network of some size.
// Usage: bench_unattended [small|large] (both when no argument is given).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "filesizes.h"
#include "platform/core/paths.h"
#include "unattendedrun.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/copyplan/core/copyplan.h"

namespace {

constexpr int Folders = 200;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

class World {
public:
    World(const QStringList& nodes, const QList<qint64>& sizes) : nodes_(nodes)
    {
        root_ = dir_.path();
        QDir().mkpath(root_ + "/drive_c/Logs");
        makeNetwork(root_, nodes);
        QByteArray block(sizes.isEmpty() ? 0 : *std::max_element(sizes.begin(), sizes.end()) + 4096, '\0');
        QRandomGenerator random(7);
        for (qsizetype i = 0; i + 4 <= block.size(); i += 4)
            *reinterpret_cast<quint32*>(block.data() + i) = random.generate();
        const int perFolder = int(sizes.size()) / Folders;
        copyplan::CopyPlan plan;
        for (const QString& node : nodes)
            plan.addNode("\\\\" + node);
        for (int f = 0; f < Folders; ++f) {
            const QString name = QStringLiteral("d%1").arg(f, 3, 10, QLatin1Char('0'));
            QDir().mkpath(root_ + "/src/" + name);
            for (int n = 0; n < perFolder; ++n) {
                const QString path = QStringLiteral("%1/src/%2/file%3.bin").arg(root_, name).arg(n);
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write(block.constData() + (f * 131 + n * 17) % 4096, sizes.at(f * perFolder + n));
                for (const QString& node : nodes)
                    plan.addSource("\\\\" + node, "\\C$\\Deploy\\" + name + "\\",
                                   platform::paths::toWindows(path).path);
            }
            // The folders exist on every node.
            for (const QString& node : nodes)
                QDir().mkpath(deploy(node) + "/" + name);
        }
        QFile config(root_ + "/plan.xml");
        if (config.open(QIODevice::WriteOnly))
            config.write(copyplan::writeConfiguration(plan, 0xFFFFFF, {}, {}));
    }

    QString deploy(const QString& node) const { return root_ + "/network/CORP/" + node + "/C$/Deploy"; }

    double cpSeconds() const
    {
        QElapsedTimer timer;
        timer.start();
        for (const QString& node : nodes_)
            QProcess::execute("cp", {"-r", root_ + "/src/.", deploy(node)});
        return double(timer.nsecsElapsed()) / 1e9;
    }

    // The unattended run; its exit status in *status.
    double quorvaneSeconds(int* status) const
    {
        QFile::remove(root_ + "/events.log");
        QDir(root_ + "/Logs").removeRecursively();
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        startUnattended(process, root_);
        process.waitForFinished(-1);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return seconds;
    }

    const QString& root() const { return root_; }

private:
    QTemporaryDir dir_;
    QString root_;
    QStringList nodes_;
};

// Both sides three times, alternating; true when the target is kept.
bool compare(const char* what, const World& world, double target)
{
    world.cpSeconds();  // both start from warm caches and present files
    QList<double> cp;
    QList<double> quorvane;
    int status = 0;
    for (int round = 0; round < 3; ++round) {
        cp << world.cpSeconds();
        int runStatus = 0;
        quorvane << world.quorvaneSeconds(&runStatus);
        status |= runStatus;
    }
    const double ratio = median(quorvane) / median(cp);
    std::printf("%s: unattended run %.2f s, cp -r %.2f s, ratio %.2f (target at most %.1f)%s\n", what,
                median(quorvane), median(cp), ratio, target, status ? ", a run did not complete" : "");
    std::fflush(stdout);
    return ratio <= target && status == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    bool kept = true;
    if (only.isEmpty() || only == "small") {
        const World small({"PC01"}, QList<qint64>(20'000, 1024));
        kept &= compare("20,000 files of 1 KiB in 200 existing folders, 1 node", small, 3.0);
    }
    if (only.isEmpty() || only == "large") {
        const World large({"ATLAS", "BOREAS", "CALLISTO", "DELPHI"}, bench::spreadFileSizes(2'000));
        kept &= compare("2,000 files (1 GiB) in 200 existing folders, 4 nodes", large, 1.2);
    }
    return kept ? 0 : 1;
}
