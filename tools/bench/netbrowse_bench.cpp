// Big domains in the window (offscreen): listing a domain of 10,000 nodes in a
// fresh window and with 2,000 nodes already selected, beside the bare
// "wincmd net view /domain:BIG" process, and ">>" (add all nodes) of 1,000,
// 2,000 and 10,000 nodes. While each runs, a zero-interval timer measures the
// longest time the window went without handling its events. A listing
// must give every node, in the tree and once in the history.
//
// Targets: a 10,000-node listing shown within 1.5 s; ">>" of 2,000 nodes
// within 5 s and linear in the nodes added (10,000 take at most 2 times as
// long per node as 2,000, where work growing with the square would take 5
// times, give or take 20 ms of the clock); the window never
// without its events for longer than its 100 ms slice and one step (150 ms). The
// program exits non-zero when a target is missed. Each figure is the median of
// three runs (of as many as the first argument says).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/netbrowse.h"
#include "quorvane/support/state.h"

namespace {

constexpr int BigDomain = 10000;
int Repetitions = 3;  // the median of this many runs; the first argument may set it

QString nodeName(int i)
{
    return QStringLiteral("PC%1").arg(i, 5, 10, QLatin1Char('0'));
}

// The network: BIG with 10,000 nodes, SMALL with 1,000 and MID with 2,000.
struct BenchWorld {
    BenchWorld()
    {
        QDir().mkpath(dir.path() + QStringLiteral("/drive_c"));
        addDomain(QStringLiteral("BIG"), BigDomain);
        addDomain(QStringLiteral("SMALL"), 1000);
        addDomain(QStringLiteral("MID"), 2000);
        qputenv("QUORVANE_DRIVE_C", QFile::encodeName(dir.path() + QStringLiteral("/drive_c")));
        qputenv("QUORVANE_NETWORK", QFile::encodeName(dir.path() + QStringLiteral("/network")));
        qputenv("QUORVANE_APPDATA", QFile::encodeName(dir.path()));
    }
    void addDomain(const QString& domain, int nodes)
    {
        for (int i = 0; i < nodes; ++i) {
            const QString folder = dir.path() + QStringLiteral("/network/") + domain + QLatin1Char('/') +
                                   domain.left(1) + nodeName(i);
            QDir().mkpath(folder);
            QFile ini(folder + QStringLiteral("/node.ini"));
            if (ini.open(QIODevice::WriteOnly))
                ini.write("[node]\r\naddress=127.0.0.2\r\n");
        }
    }
    QTemporaryDir dir;
};

// The longest gap between two turns of the event loop while it runs.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
        });
        clock_.start();
        timer_.start();
    }
    qint64 stop()
    {
        timer_.stop();
        return std::max(longest_, clock_.elapsed());
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

struct Window {
    Window()
    {
        form = std::make_unique<frmQuorvane>();
        form->Form_Load();
        QApplication::processEvents();
    }
    ~Window()
    {
        form.reset();
    }
    // Lists a domain as a click on it does: the item expanded, then its nodes.
    void list(const QString& domain)
    {
        if (QTreeWidgetItem* item = form->tvwNodes->node(domain))
            item->setExpanded(true);
        modQuorvane::GetNetNeighborhood(domain);
    }
    int children(const QString& domain) const
    {
        const QTreeWidgetItem* item = form->tvwNodes->node(domain);
        return item ? item->childCount() : 0;
    }
    // The entries of the history that name a node of the domain.
    qsizetype named(const QString& domain) const
    {
        return form->txtLog->text().count(QStringLiteral("  \\\\") + domain.left(1) + QStringLiteral("PC"));
    }
    modQuorvane::StateScope scope;
    std::unique_ptr<frmQuorvane> form;
};

struct Figure {
    double seconds = 0;
    qint64 stallMs = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The bare process: "net view /domain:BIG" into a file, as the pipe runs it.
double bareNetView(const QString& wincmd)
{
    std::vector<double> times;
    for (int i = 0; i < Repetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        process.setStandardOutputFile(QDir::temp().filePath(QStringLiteral("netbrowse_bench.out")));
        process.start(wincmd, {QStringLiteral("/C"), QStringLiteral("net view /domain:BIG")});
        process.waitForFinished(-1);
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    QFile::remove(QDir::temp().filePath(QStringLiteral("netbrowse_bench.out")));
    return median(times);
}

// Listing BIG in a fresh window, with `selected` nodes of MID listed first.
Figure listing(int selected, bool* whole)
{
    std::vector<double> times;
    qint64 stall = 0;
    for (int i = 0; i < Repetitions; ++i) {
        Window window;
        if (selected > 0) {
            window.list(QStringLiteral("MID"));
            for (int n = 0; n < selected; ++n)
                window.form->AddDestNode(QStringLiteral("\\\\M") + nodeName(n));
        }
        QElapsedTimer clock;
        clock.start();
        StallMeter meter;
        window.list(QStringLiteral("BIG"));
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        stall = std::max(stall, meter.stop());
        *whole = *whole && window.children(QStringLiteral("BIG")) == BigDomain &&
                 window.named(QStringLiteral("BIG")) == BigDomain;
    }
    return {median(times), stall};
}

// ">>" with one domain listed and expanded.
Figure addAll(const QString& domain, int nodes, bool* whole)
{
    std::vector<double> times;
    qint64 stall = 0;
    for (int i = 0; i < Repetitions; ++i) {
        Window window;
        window.list(domain);
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        StallMeter meter;
        window.form->CopyAll_Click();
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        stall = std::max(stall, meter.stop());
        *whole = *whole && window.form->lstSelected->count() == nodes;
    }
    return {median(times), stall};
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        Repetitions = std::max(1, QByteArray(argv[1]).toInt());
    BenchWorld world;
    const QString wincmd = QCoreApplication::applicationDirPath() + QStringLiteral("/wincmd");

    bool whole = true;
    const double bare = bareNetView(wincmd);
    const Figure fresh = listing(0, &whole);
    const Figure withSelected = listing(2000, &whole);
    const Figure small = addAll(QStringLiteral("SMALL"), 1000, &whole);
    const Figure mid = addAll(QStringLiteral("MID"), 2000, &whole);
    const Figure big = addAll(QStringLiteral("BIG"), BigDomain, &whole);
    const qint64 stall = std::max({fresh.stallMs, withSelected.stallMs, small.stallMs, mid.stallMs, big.stallMs});
    const double perNodeRatio = (big.seconds / BigDomain) / (mid.seconds / 2000);

    std::printf("net view /domain:BIG (10,000 nodes), bare wincmd process: %.2f s\n", bare);
    std::printf("listing 10,000 nodes, fresh window: %.2f s (target at most 1.5 s)\n", fresh.seconds);
    std::printf("listing 10,000 nodes, 2,000 selected: %.2f s (target at most 1.5 s)\n", withSelected.seconds);
    std::printf(">> of 1,000 nodes: %.3f s\n", small.seconds);
    std::printf(">> of 2,000 nodes: %.3f s (target at most 5 s)\n", mid.seconds);
    std::printf(">> of 10,000 nodes: %.3f s, %.2f times the time per node of 2,000 (target at most 2)\n",
                big.seconds, perNodeRatio);
    std::printf("longest time without events: %lld ms (target at most 150 ms; listings %lld and %lld ms, >> %lld, "
                "%lld and %lld ms)\n",
                static_cast<long long>(stall), static_cast<long long>(fresh.stallMs),
                static_cast<long long>(withSelected.stallMs), static_cast<long long>(small.stallMs),
                static_cast<long long>(mid.stallMs), static_cast<long long>(big.stallMs));
    if (!whole)
        std::printf("a listing or >> did not give every node (a listing: once in the history)\n");

    const bool met = whole && fresh.seconds <= 1.5 && withSelected.seconds <= 1.5 && mid.seconds <= 5.0 &&
                     big.seconds <= 2 * 5 * mid.seconds + 0.02 && stall <= 150;
    return met ? 0 : 1;
}
