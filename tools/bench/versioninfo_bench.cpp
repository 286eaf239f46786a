// The version record of a file, as the port monitor's properties read it
// while the window waits: one of the project's own executables (its record
// section), the largest shared library of this machine, a sparse file of
// 2 GiB, and a crafted library of 5 MB whose 160,000 needed libraries all
// name the start of one 2.5 MB run of text. tools/bench/run wants each
// median under 50 ms.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/versioninfo.h"

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void put(QByteArray& bytes, qsizetype at, quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// A 64-bit library: a load segment over the whole file, the dynamic
// section (DT_STRTAB first, then `needed` DT_NEEDED entries naming offset 1
// of the string table), and the string table: `text` bytes without a NUL.
QByteArray craftedLibrary(qsizetype needed, qsizetype text)
{
    const qsizetype programHeaders = 64;
    const qsizetype strings = programHeaders + 2 * 56;
    const qsizetype dynamic = (strings + 1 + text + 1 + 7) / 8 * 8;
    const qsizetype total = dynamic + (needed + 2) * 16;
    const quint64 base = 0x400000;
    QByteArray b(total, '\0');
    b.replace(0, 4, "\x7f" "ELF");
    b[4] = 2;
    b[5] = 1;
    b[6] = 1;
    put(b, 16, 3, 2);
    put(b, 32, programHeaders, 8);
    put(b, 54, 56, 2);
    put(b, 56, 2, 2);
    put(b, programHeaders, 1, 4);
    put(b, programHeaders + 16, base, 8);
    put(b, programHeaders + 32, quint64(total), 8);
    put(b, programHeaders + 56, 2, 4);
    put(b, programHeaders + 56 + 8, quint64(dynamic), 8);
    put(b, programHeaders + 56 + 16, base + quint64(dynamic), 8);
    put(b, programHeaders + 56 + 32, quint64((needed + 2) * 16), 8);
    b.replace(strings + 1, text, QByteArray(text, 'a'));
    qsizetype at = dynamic;
    put(b, at, 5, 8);
    put(b, at + 8, base + quint64(strings), 8);
    for (at += 16; at < total - 16; at += 16) {
        put(b, at, 1, 8);
        put(b, at + 8, 1, 8);
    }
    return b;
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
    static const QString path = write(QStringLiteral("crafted.so"), craftedLibrary(160000, 2500000));
    readRecord(state, path, true);
}

#define VERSION_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true)
VERSION_BENCHMARK(BM_VersionInfoOwnExecutable);
VERSION_BENCHMARK(BM_VersionInfoLargestLibrary);
VERSION_BENCHMARK(BM_VersionInfoSparse2GiB);
VERSION_BENCHMARK(BM_VersionInfoCraftedLibrary);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
