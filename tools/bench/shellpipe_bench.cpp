// The shell pipe's round trip: a console command written to the batch file,
// run by wincmd, and its output read back, for "ver", for "net view /domain"
// and for "mkdir" of a new folder on a node's share (the copy engine's made
// folder), beside a bare "wincmd ver" process started and waited for. The
// repetitions of the four are interleaved, so that a busy machine weighs on
// each alike; tools/bench/run compares their medians.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/core/settings.h"
#include "quorvane/support/cmdline.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

extern char** environ;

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
                QDir().mkpath(folder + QStringLiteral("/C$"));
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

// wincmd started on "ver" and waited for, its output thrown away: what any
// way of running a console command costs at the least.
void BM_WincmdBare(benchmark::State& state)
{
    const QByteArray program = QFile::encodeName(platform::settings::wincmdPath());
    std::vector<char*> arguments{const_cast<char*>(program.constData()), const_cast<char*>("ver"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = -1;
        int status = 0;
        if (posix_spawn(&pid, program.constData(), &actions, nullptr, arguments.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("wincmd ver did not run");
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_ShellPipeVer(benchmark::State& state)
{
    roundTrip(state, QStringLiteral("ver "));
}

void BM_ShellPipeNetViewDomain(benchmark::State& state)
{
    roundTrip(state, QStringLiteral("net view /domain"));
}

// A new folder each time, as the copy engine makes a missing destination
// folder: success is an empty answer.
void BM_ShellPipeMkdir(benchmark::State& state)
{
    static int made = 0;
    modQuorvane::StateScope scope;
    for (auto _ : state) {
        const QString folder = QStringLiteral("\\\\ATLASC\\C$\\Bench\\Folder%1\\").arg(++made);
        const QString output = modQuorvane::ShellPipe(QStringLiteral("mkdir ") + modQuorvane::MakeDosPath(folder));
        if (!output.isEmpty())
            state.SkipWithError("mkdir failed");
    }
}

BENCHMARK(BM_WincmdBare)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShellPipeVer)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShellPipeNetViewDomain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ShellPipeMkdir)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchWorld world;
    // The repetitions of the benchmarks take turns unless told otherwise.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
