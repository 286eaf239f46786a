// wincmd netstat -a and -b with 5,000 open sockets on loopback, held by a
// helper process: the time from starting wincmd to the end of its output.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString binFolder()
{
    return QCoreApplication::applicationDirPath();
}

// The helper holding a listener and 2,500 connections to it (5,001 sockets).
class Sockets {
public:
    Sockets()
    {
        // The helper's errors go straight to this program's error output, so the text searched for
        // the ready line holds standard output only.
        helper_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper_.start(binFolder() + QStringLiteral("/sockethelper"), {QStringLiteral("tcp4-pairs:2500")});
        helper_.waitForStarted(30000);
        const QDeadlineTimer deadline(60000);
        QByteArray said;
        while (!deadline.hasExpired() && helper_.state() == QProcess::Running) {
            helper_.waitForReadyRead(1000);
            // Output is gathered across reads because the ready line can arrive split between two
            // of them.
            said += helper_.readAll();
            if (said.contains("\nready\n")) {
                ready_ = true;
                break;
            }
        }
    }
    ~Sockets()
    {
        // Ends the helper's standard input; it then has 30 seconds to exit before it is killed.
        helper_.closeWriteChannel();
        if (!helper_.waitForFinished(30000))
            helper_.kill();
    }
    bool ready() const { return ready_; }

private:
    QProcess helper_;
    bool ready_ = false;
};

// Set by main before the benchmarks run, since the registered functions take no argument but the
// state.
Sockets* sockets = nullptr;

void runNetstat(benchmark::State& state, const QString& option)
{
    if (!sockets || !sockets->ready()) {
        state.SkipWithError("the socket helper did not start");
        return;
    }
    qint64 lines = 0;
    for (auto _ : state) {
        QProcess wincmd;
        wincmd.start(binFolder() + QStringLiteral("/wincmd"), {QStringLiteral("netstat"), option});
        // Waiting also drains the pipe into the QProcess buffer, so long output can't block
        // wincmd. The work is in the child, so wall time is the figure to read, not this process's
        // CPU time.
        wincmd.waitForFinished(30000);
        const QByteArray output = wincmd.readAllStandardOutput();
        lines = output.count('\n');
        benchmark::DoNotOptimize(output);
    }
    state.counters["lines"] = static_cast<double>(lines);
    // 2,500 connections with two ends each and the listener make 5,001 sockets, so a whole listing
    // passes; a wincmd that fails to start leaves 0 lines. Only the last iteration's count is
    // checked.
    if (lines < 5000)
        state.SkipWithError("the output lists fewer than 5,000 sockets");
}

void BM_NetstatAll(benchmark::State& state)
{
    runNetstat(state, QStringLiteral("-a"));
}

void BM_NetstatOwners(benchmark::State& state)
{
    runNetstat(state, QStringLiteral("-b"));
}

BENCHMARK(BM_NetstatAll)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_NetstatOwners)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Opened once, outside the timing, and shared by both benchmarks. Declared after app, so it is
    // destroyed first.
    const auto helper = std::make_unique<Sockets>();
    sockets = helper.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sockets = nullptr;
    return 0;
}
