// The version record of a file, as the port monitor's properties read it
// while the window waits: one of the project's own executables (its record
// section), the largest shared library of this machine, a sparse file of
// 2 GiB, and crafted libraries: 5 MB whose 160,000 needed libraries all
// name the start of one 2.5 MB run of text; 1.1 MB whose 18,700 program
// headers all name one dynamic section of 4,096 needed libraries; 1.1 MB
// whose 16,383 sections are all named by one 64 KiB name without an end.
// tools/bench/run wants each median under 50 ms.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include "common/craftedelf.h"
#include "platform/core/versioninfo.h"

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString write(const QString& name, const QByteArray& bytes)
{
    const QString path = folder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QString sparseFile()
{
    const QString path = write(QStringLiteral("sparse.bin"), QByteArray("\x7f" "ELF\x02\x01\x01", 7));
    if (path.isEmpty() || ::truncate(QFile::encodeName(path).constData(), off_t(2) << 30) != 0)
        return {};
    return path;
}

QString largestLibrary()
{
    QString largest;
    qint64 size = 0;
    for (const char* place : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
        for (const QFileInfo& file : QDir(QString::fromLatin1(place)).entryInfoList({QStringLiteral("*.so*")}, QDir::Files))
            if (file.size() > size) {
                size = file.size();
                largest = file.filePath();
            }
    }
    return largest;
}

void readRecord(benchmark::State& state, const QString& path, bool hasRecord)
{
    if (path.isEmpty()) {
        state.SkipWithError("the file could not be made or found");
        return;
    }
    for (auto _ : state) {
        const auto info = platform::versioninfo::read(path);
        if (info.has_value() != hasRecord)
            state.SkipWithError("the record is not what the file holds");
        benchmark::DoNotOptimize(info);
    }
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}

void BM_VersionInfoOwnExecutable(benchmark::State& state)
{
    readRecord(state, QCoreApplication::applicationFilePath(), true);
}

void BM_VersionInfoLargestLibrary(benchmark::State& state)
{
    readRecord(state, largestLibrary(), true);
}

void BM_VersionInfoSparse2GiB(benchmark::State& state)
{
    static const QString path = sparseFile();
    readRecord(state, path, false);
}

void BM_VersionInfoCraftedLibrary(benchmark::State& state)
{
    static const QString path =
        write(QStringLiteral("crafted.so"), craftedElf({.needed = 160000, .text = QByteArray(2500000, 'a')}));
    readRecord(state, path, true);
}

void BM_VersionInfoDynamicHeaders(benchmark::State& state)
{
    static const QString path =
        write(QStringLiteral("headers.so"), craftedElf({.dynamicHeaders = 18700, .needed = 4096}));
    readRecord(state, path, true);
}

void BM_VersionInfoSectionNames(benchmark::State& state)
{
    static const QString path =
        write(QStringLiteral("sections.so"), craftedElf({.sections = 16383, .sectionNames = 65536}));
    readRecord(state, path, true);
}

#define VERSION_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true)
VERSION_BENCHMARK(BM_VersionInfoOwnExecutable);
VERSION_BENCHMARK(BM_VersionInfoLargestLibrary);
VERSION_BENCHMARK(BM_VersionInfoSparse2GiB);
VERSION_BENCHMARK(BM_VersionInfoCraftedLibrary);
VERSION_BENCHMARK(BM_VersionInfoDynamicHeaders);
VERSION_BENCHMARK(BM_VersionInfoSectionNames);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
