// The shell pipe's round trip: a console command written to the batch file,
// run by wincmd, and its output read back, for "ver", for "net view /domain"
// and for "mkdir" of a new folder on a node's share (the copy engine's made
// folder), beside a bare "wincmd ver" process started and waited for. The
// repetitions of the four are interleaved, so that a busy machine weighs on
// each alike; tools/bench/run compares their medians.
//
// Also what a start through the process seam costs with none and with 1,000
// processes it started still running (a viewer's filters whose commands stay
// up), and the memory wincmd takes for a batch of one line of 10 MB, over
// what a bare "wincmd ver" takes, in lines' worth.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "platform/core/process.h"
#include "platform/core/processend.h"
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

// A start of a process that stays up, with `running` others started before
// still running; each is ended again through its handle, untimed.
void BM_ProcessStart(benchmark::State& state)
{
    const auto sleeper = [] {
        platform::process::Request request;
        request.kind = platform::process::Kind::Program;
        request.program = QStringLiteral("/bin/sleep");
        request.arguments = {QStringLiteral("600")};
        request.hidden = true;
        return platform::process::start(request);
    };
    const auto end = [](const platform::process::Started& started) {
        if (started.handle) {
            started.handle->signal(SIGKILL);
            started.handle->waitForEnd(60000);
        }
    };
    std::vector<platform::process::Started> running;
    for (int i = 0; i < state.range(0); ++i)
        running.push_back(sleeper());
    for (auto _ : state) {
        const platform::process::Started started = sleeper();
        state.PauseTiming();
        if (!started.ok)
            state.SkipWithError("the process did not start");
        end(started);
        state.ResumeTiming();
    }
    for (const platform::process::Started& started : running)
        end(started);
}

// Runs wincmd for the memory figures. A process's largest resident size
// counts that of the process it was copied from, until it runs its program:
// wincmd is started from this small process, made before the benchmark grew.
class Spawner {
public:
    Spawner()
    {
        int requests[2];
        int answers[2];
        if (::pipe(requests) != 0 || ::pipe(answers) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            serve(requests[0], answers[1]);
            ::_exit(0);
        }
        ::close(requests[0]);
        ::close(answers[1]);
        requests_ = requests[1];
        answers_ = answers[0];
    }
    ~Spawner()
    {
        if (pid_ <= 0)
            return;
        ::close(requests_);
        ::close(answers_);
        ::waitpid(pid_, nullptr, 0);
    }

    // The largest resident size of a run of the program on the arguments
    // (its output thrown away), in bytes; -1 when it did not run or failed.
    qint64 peak(const QByteArray& program, const QList<QByteArray>& arguments)
    {
        QByteArray request = program + '\0';
        for (const QByteArray& argument : arguments)
            request += argument + '\0';
        const quint32 size = quint32(request.size());
        qint64 answer = -1;
        if (::write(requests_, &size, sizeof size) != sizeof size ||
            ::write(requests_, request.constData(), size) != ssize_t(size) ||
            ::read(answers_, &answer, sizeof answer) != sizeof answer)
            return -1;
        return answer;
    }

private:
    static void serve(int requests, int answers)
    {
        quint32 size = 0;
        while (::read(requests, &size, sizeof size) == sizeof size) {
            std::vector<char> request(size);
            if (::read(requests, request.data(), size) != ssize_t(size))
                return;
            std::vector<char*> argv;
            for (std::size_t at = 0; at < request.size(); at += std::strlen(request.data() + at) + 1)
                argv.push_back(request.data() + at);
            argv.push_back(nullptr);
            qint64 answer = -1;
            const pid_t child = ::fork();
            if (child == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::execv(argv.front(), argv.data());
                ::_exit(127);
            }
            int status = 0;
            rusage usage{};
            if (child > 0 && ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0)
                answer = qint64(usage.ru_maxrss) * 1024;
            if (::write(answers, &answer, sizeof answer) != sizeof answer)
                return;
        }
    }

    pid_t pid_ = -1;
    int requests_ = -1;
    int answers_ = -1;
};

Spawner* spawner = nullptr;

// wincmd on a batch of one line of 10 MB (its text echoed into a file): its
// peak memory over a bare "wincmd ver", in lines' worth (the counter
// "lines", which tools/bench/run holds to its target).
void BM_WincmdLongLine(benchmark::State& state)
{
    constexpr qint64 Line = 10 * 1024 * 1024;
    const QString drive = qEnvironmentVariable("QUORVANE_DRIVE_C");
    QFile batch(drive + QStringLiteral("/long.bat"));
    if (!batch.open(QIODevice::WriteOnly) ||
        batch.write("@ECHO OFF\r\nECHO " + QByteArray(Line, 'x') + ">C:\\long.txt\r\nEXIT\r\n") <= 0 ||
        !batch.flush())
        state.SkipWithError("the batch could not be written");
    batch.close();
    const QByteArray wincmd = QFile::encodeName(platform::settings::wincmdPath());
    double lines = 0;
    for (auto _ : state) {
        const qint64 bare = spawner->peak(wincmd, {"ver"});
        const qint64 peak = spawner->peak(wincmd, {"C:\\long.bat"});
        if (bare < 0 || peak < 0)
            state.SkipWithError("wincmd did not run");
        lines = std::max(lines, double(peak - bare) / double(Line));
    }
    state.counters["lines"] = lines;
    QFile::remove(drive + QStringLiteral("/long.bat"));
    QFile::remove(drive + QStringLiteral("/long.txt"));
}

BENCHMARK(BM_ProcessStart)
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WincmdLongLine)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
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
    // The world (its settings in the environment) and the small process that
    // runs wincmd for the memory figures come first.
    BenchWorld world;
    Spawner small;
    spawner = &small;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
