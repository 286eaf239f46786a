// The port monitor with 5,000 open sockets on this machine (held by a helper
// process on loopback): a sample's netstat output through the shell pipe,
// and the monitor tree brought up to date with a first sample, the same
// sample again and a sample in which a tenth of the rows changed, in both
// modes. Target: each under 200 ms.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

#include "platform/ui/imagelist.h"
#include "platform/ui/treeview.h"
#include "quorvane/monitors/netstat/porttable.h"
#include "quorvane/monitors/porttree.h"
#include "quorvane/support/images.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

using namespace monitors;
using namespace monitors::netstat;

namespace {

constexpr int Sockets = 5000;

struct BenchWorld {
    BenchWorld()
    {
        QDir().mkpath(dir.path() + QStringLiteral("/drive_c"));
        QDir().mkpath(dir.path() + QStringLiteral("/network"));
        qputenv("QUORVANE_DRIVE_C", QFile::encodeName(dir.path() + QStringLiteral("/drive_c")));
        qputenv("QUORVANE_NETWORK", QFile::encodeName(dir.path() + QStringLiteral("/network")));
        qputenv("QUORVANE_APPDATA", QFile::encodeName(dir.path()));
    }
    QTemporaryDir dir;
};

// The tests' socket helper holding a listener and 2,500 connections to it
// (5,001 sockets) while the benchmarks run.
class SocketHelper {
public:
    bool open()
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sockethelper"),
                       {QStringLiteral("tcp4-pairs:%1").arg(Sockets / 2)});
        QByteArray said;
        while (process_.waitForReadyRead(30000)) {
            said += process_.readAll();
            if (said.contains("\nready\n"))
                return true;
        }
        return false;
    }
    ~SocketHelper()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(30000))
            process_.kill();
    }

private:
    QProcess process_;
};

PortTable sample(Mode mode)
{
    return ParsePortTable(modQuorvane::ShellPipe(CommandOf(mode)), mode);
}

void BM_PortMonitorSample(benchmark::State& state)
{
    modQuorvane::StateScope scope;
    qsizetype rows = 0;
    for (auto _ : state)
        rows = UsedRows(sample(Mode::BoundPorts));
    state.counters["rows"] = double(rows);
    if (rows < Sockets)
        state.SkipWithError("netstat listed fewer rows than the helper's sockets");
}

// The tree for a table: a first sample into an empty tree, the same sample
// again, or alternating with a sample in which a tenth of the rows changed.
enum class Pass { First, Same, Changed };

void treeUpdate(benchmark::State& state, Mode mode, Pass pass)
{
    modQuorvane::StateScope scope;
    const PortTable table = sample(mode);
    PortTable changed = table;
    for (qsizetype n = 0; n < UsedRows(changed); n += 10)
        changed[n][LocalAddress] += QStringLiteral("0");
    // The tree with the window's images, as the window's monitor tree has them.
    platform::ui::ImageList images;
    for (const QPixmap& picture : modQuorvane::images::imageList1(16))
        images.add(picture);
    auto makeTree = [&images] {
        auto tree = std::make_unique<platform::ui::TreeView>();
        tree->setImageList(&images);
        return tree;
    };
    auto tree = makeTree();
    if (pass != Pass::First) {
        PortTable copy = table;
        UpdateTree(*tree, copy, mode, Qt::white, QStringLiteral("now"));
    }
    bool flip = false;
    for (auto _ : state) {
        if (pass == Pass::First) {
            state.PauseTiming();
            tree = makeTree();
            state.ResumeTiming();
        }
        PortTable rows = pass == Pass::Changed && (flip = !flip) ? changed : table;
        UpdateTree(*tree, rows, mode, Qt::white, QStringLiteral("now"));
    }
    state.counters["rows"] = double(UsedRows(table));
    state.counters["items"] = tree->nodeCount();
}

void BM_PortMonitorTreeFirst(benchmark::State& state) { treeUpdate(state, Mode::BoundPorts, Pass::First); }
void BM_PortMonitorTreeSame(benchmark::State& state) { treeUpdate(state, Mode::BoundPorts, Pass::Same); }
void BM_PortMonitorTreeChanged(benchmark::State& state) { treeUpdate(state, Mode::BoundPorts, Pass::Changed); }
void BM_PortMonitorTreeExecutablesFirst(benchmark::State& state) { treeUpdate(state, Mode::Executables, Pass::First); }
void BM_PortMonitorTreeExecutablesSame(benchmark::State& state) { treeUpdate(state, Mode::Executables, Pass::Same); }

#define PORT_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->ReportAggregatesOnly(true)
PORT_BENCHMARK(BM_PortMonitorSample);
PORT_BENCHMARK(BM_PortMonitorTreeFirst);
PORT_BENCHMARK(BM_PortMonitorTreeSame);
PORT_BENCHMARK(BM_PortMonitorTreeChanged);
PORT_BENCHMARK(BM_PortMonitorTreeExecutablesFirst);
PORT_BENCHMARK(BM_PortMonitorTreeExecutablesSame);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchWorld world;
    SocketHelper helper;
    if (!helper.open()) {
        fprintf(stderr, "the socket helper did not open its sockets\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
