// Loading and saving a configuration file of 50 nodes and 20,000 sources
// through the main window (offscreen): the reader, the plan, the copy-paths
// tree and the selected list; the writer and the file.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

#include "platform/core/paths.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/state.h"

namespace {

// Times how long the main window takes to load a large generated plan and to save it again. main
// builds the temporary world once, and its constructor writes the plan and points the environment
// at its folders. Each benchmark then makes its own window on that world, outside the timed loop,
// and checks inside the loop that the work was really done.
constexpr int Nodes = 50;
constexpr int FoldersPerNode = 20;
constexpr int SourcesPerFolder = 20;

// A world of one domain, and the plan's file: each node with its folders,
// each folder with its sources, of a few kinds (one in 40 a program, which
// gets an image of its own).
struct BenchWorld {
    BenchWorld()
    {
        QDir().mkpath(dir.path() + QStringLiteral("/drive_c"));
        QDir().mkpath(dir.path() + QStringLiteral("/network/CORP/ATLAS/C$"));
        qputenv("QUORVANE_DRIVE_C", QFile::encodeName(dir.path() + QStringLiteral("/drive_c")));
        qputenv("QUORVANE_NETWORK", QFile::encodeName(dir.path() + QStringLiteral("/network")));
        qputenv("QUORVANE_APPDATA", QFile::encodeName(dir.path()));

        const char* const kinds[] = {".txt", ".dll", ".cfg", ".htm", ".png"};
        QByteArray text;
        for (int n = 0; n < Nodes; ++n) {
            text += "\t<NODE name=\"\\\\NODE" + QByteArray::number(n) + "\">\r\n";
            for (int f = 0; f < FoldersPerNode; ++f) {
                const QByteArray folder = "\\deploy\\app" + QByteArray::number(f) + "\\";
                text += "\t\t<DESTINATION path=\"\\C$" + folder + "\">\r\n";
                for (int s = 0; s < SourcesPerFolder; ++s) {
                    // The source's index within its node, 0 to 399, so the program files are
                    // spread over folders: i = 0, 40, 80 fall on the first file of every second
                    // folder, 10 a node and 500 in all.
                    const int i = f * SourcesPerFolder + s;
                    const QByteArray kind = i % 40 == 0 ? QByteArray(".exe") : QByteArray(kinds[i % 5]);
                    text += "\t\t\t<SOURCE>Z:\\srv" + folder + "file" + QByteArray::number(1000 + s) + kind +
                            "</SOURCE>\r\n";
                }
                text += "\t\t</DESTINATION>\r\n";
            }
            text += "\t</NODE>\r\n";
        }
        plan = dir.path() + QStringLiteral("/plan.xml");
        QFile file(plan);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    QTemporaryDir dir;
    QString plan;
};

// Benchmark functions receive only their State, so they reach the world through this pointer,
// which main sets before any of them runs.
BenchWorld* world = nullptr;

struct Window {
    Window()
    {
        form = std::make_unique<frmQuorvane>();
        form->Form_Load();
    }
    void load()
    {
        form->copyPlanPanel().setConfigPath(platform::paths::toWindows(world->plan).path);
        form->ParseConfiguration();
    }
    // Declared before form, so the program-wide state exists before the window is made and
    // outlives it.
    modQuorvane::StateScope scope;
    std::unique_ptr<frmQuorvane> form;
};

void BM_ConfigurationLoad(benchmark::State& state)
{
    Window window;
    for (auto _ : state) {
        window.load();
        // 50 * 20 * 20 = 20,000 sources are expected.
        if (window.form->copyPlan().sourceCount() != Nodes * FoldersPerNode * SourcesPerFolder)
            state.SkipWithError("the plan was not loaded whole");
    }
}

void BM_ConfigurationSave(benchmark::State& state)
{
    Window window;
    window.load();
    // Saving goes to a second file, so plan.xml stays as generated for other loads.
    window.form->copyPlanPanel().setConfigPath(platform::paths::toWindows(world->dir.path() + "/saved.xml").path);
    for (auto _ : state) {
        window.form->SaveConfiguration();
        // The floor is 800,000 bytes. A source line in the generated plan takes at least 53 bytes,
        // and a missing file has size 0.
        if (QFileInfo(world->dir.path() + "/saved.xml").size() < 20000 * 40)
            state.SkipWithError("the plan was not saved");
    }
}

// One iteration a repetition means each of the five timings starts with a new window.
BENCHMARK(BM_ConfigurationLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ConfigurationSave)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchWorld benchWorld;
    world = &benchWorld;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
