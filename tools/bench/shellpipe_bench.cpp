// The shell pipe's round trip: a console command written to the batch file,
// run by wincmd, and its output read back, for "ver" and "net view /domain".
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "quorvane/support/modquorvane.h"

namespace {

// A small world for the commands: drive C: and a network of two domains.
struct BenchWorld {
    BenchWorld()
    {
        QDir().mkpath(dir.path() + QStringLiteral("/drive_c"));
        for (const char* domain : {"CORP", "WORKGROUP"})
            for (const char* node : {"ATLAS", "BOREAS", "CYGNUS"}) {
                const QString folder =
                    dir.path() + QStringLiteral("/network/%1/%2%3").arg(QLatin1String(domain), QLatin1String(node),
                                                                        QLatin1String(domain).left(1));
                QDir().mkpath(folder);
                QFile ini(folder + QStringLiteral("/node.ini"));
                if (ini.open(QIODevice::WriteOnly))
                    ini.write("[node]\r\naddress=127.0.0.2\r\n");
            }
        qputenv("QUORVANE_DRIVE_C", QFile::encodeName(dir.path() + QStringLiteral("/drive_c")));
        qputenv("QUORVANE_NETWORK", QFile::encodeName(dir.path() + QStringLiteral("/network")));
        qputenv("QUORVANE_APPDATA", QFile::encodeName(dir.path()));
    }
    QTemporaryDir dir;
};

void roundTrip(benchmark::State& state, const QString& command)
{
    modQuorvane::StateScope scope;
    for (auto _ : state) {
        const QString output = modQuorvane::ShellPipe(command);
        if (output.isEmpty())
            state.SkipWithError("the command gave no output");
        benchmark::DoNotOptimize(output);
    }
}

void BM_ShellPipeVer(benchmark::State& state)
{
    roundTrip(state, QStringLiteral("ver "));
}

void BM_ShellPipeNetViewDomain(benchmark::State& state)
{
    roundTrip(state, QStringLiteral("net view /domain"));
}

BENCHMARK(BM_ShellPipeVer)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShellPipeNetViewDomain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchWorld world;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
