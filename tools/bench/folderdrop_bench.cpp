// A folder of 50,000 files in 2,000 folders dropped on the copy-paths tree of
// a plan with 3 destination nodes (offscreen): the expansion, the plan and the
// tree of 150,000 sources. Two shapes of the same size and path lengths: wide
// (40 folders of 49 subfolders) and deep (20 chains of 100 nested folders).
// Besides the time, each run reports how much the process grew; the deep
// shape must not grow more than the wide one (with a margin for the
// allocator), since what grows is the plan, not the depth of the walk.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>

#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/state.h"

namespace {

constexpr int Folders = 2000;
constexpr int FilesPerFolder = 25;
constexpr int Nodes = 3;
constexpr double DeepGrowthMargin = 1.25;

void writeFiles(const QString& folder)
{
    QDir().mkpath(folder);
    for (int i = 0; i < FilesPerFolder; ++i) {
        QFile file(folder + QStringLiteral("/file%1.dat").arg(i, 3, 10, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
    }
}

// The world of the window (one domain with the three nodes) and the two
// folders to drop.
struct BenchWorld {
    BenchWorld()
    {
        QDir().mkpath(dir.path() + QStringLiteral("/drive_c"));
        for (int n = 0; n < Nodes; ++n)
            QDir().mkpath(dir.path() + QStringLiteral("/network/CORP/NODE%1/C$").arg(n));
        qputenv("QUORVANE_DRIVE_C", QFile::encodeName(dir.path() + QStringLiteral("/drive_c")));
        qputenv("QUORVANE_NETWORK", QFile::encodeName(dir.path() + QStringLiteral("/network")));
        qputenv("QUORVANE_APPDATA", QFile::encodeName(dir.path()));

        // Names of 200 characters: two levels make paths as long as a chain's middle.
        const auto longName = [](int i) { return QStringLiteral("w%1").arg(i).leftJustified(200, QLatin1Char('x')); };
        wide = dir.path() + QStringLiteral("/wide");
        for (int top = 0; top < 40; ++top) {
            const QString folder = wide + QLatin1Char('/') + longName(top);
            writeFiles(folder);
            for (int sub = 0; sub < 49; ++sub)
                writeFiles(folder + QLatin1Char('/') + longName(sub));
        }
        deep = dir.path() + QStringLiteral("/deep");
        for (int chain = 0; chain < Folders / 100; ++chain) {
            QString folder = deep + QStringLiteral("/chain%1").arg(chain, 2, 10, QLatin1Char('0'));
            writeFiles(folder);
            for (int level = 1; level < 100; ++level) {
                folder += QStringLiteral("/d%1").arg(level, 6, 10, QLatin1Char('0'));
                writeFiles(folder);
            }
        }
    }
    QTemporaryDir dir;
    QString wide;
    QString deep;
};

BenchWorld* world = nullptr;
double wideGrowthMiB = 0;

// A field of /proc/self/status in kB.
qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts the peak resident size anew at the current size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void drop(benchmark::State& state, const QString& folder, bool deep)
{
    for (auto _ : state) {
        state.PauseTiming();
        modQuorvane::StateScope scope;
        auto form = std::make_unique<frmQuorvane>();
        form->Form_Load();
        for (int n = 0; n < Nodes; ++n)
            form->AddDestNode(QStringLiteral("\\\\NODE%1").arg(n));
        QApplication::processEvents();
        malloc_trim(0);
        const qint64 before = statusKb("VmRSS:");
        resetPeak();
        state.ResumeTiming();

        // Below the items: every node gets every file.
        form->tvwCopyPath_OLEDragDrop({QUrl::fromLocalFile(folder)}, QPoint(2, 1 << 20));

        state.PauseTiming();
        const double grownMiB = static_cast<double>(statusKb("VmHWM:") - before) / 1024.0;
        state.counters["grown_MiB"] = grownMiB;
        if (form->copyPlan().sourceCount() != qint64{Folders} * FilesPerFolder * Nodes)
            state.SkipWithError("the folder was not added whole");
        if (!deep)
            wideGrowthMiB = qMax(wideGrowthMiB, grownMiB);
        else if (wideGrowthMiB > 0 && grownMiB > wideGrowthMiB * DeepGrowthMargin)
            state.SkipWithError("the deep folder made the process grow more than the wide one");
        form.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
}

void BM_FolderDropWide(benchmark::State& state) { drop(state, world->wide, false); }
void BM_FolderDropDeep(benchmark::State& state) { drop(state, world->deep, true); }

BENCHMARK(BM_FolderDropWide)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_FolderDropDeep)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchWorld benchWorld;
    world = &benchWorld;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
