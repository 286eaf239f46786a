/*
 * Builds a folder tree in a temporary folder and points five environment variables into it until
 * destruction. The constructor saves the earlier values before it sets its own, and the destructor
 * puts them back. Domains and nodes are plain folders and ini files added below the same root.
 */
#include "common/tempworld.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// saved_ and had_ are indexed in step with this array, so their sizes and the loops' bound must
// change with it.
const char* const kVariables[5] = {"QUORVANE_DRIVE_C", "QUORVANE_NETWORK", "QUORVANE_APPDATA", "QUORVANE_EVENTLOG",
                                   "QUORVANE_REGISTRY"};

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // With from "/n" and to "/t", the path "/n/CORP/x" keeps "/CORP/x" and lands at
        // "/t/CORP/x".
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}
}  // namespace

TempWorld::TempWorld(const QString& network)
{
    EXPECT_TRUE(dir_.isValid());
    for (int i = 0; i < 5; ++i) {
        // An unset variable and an empty one both read as empty bytes; had_ tells the destructor
        // which to unset.
        had_[i] = qEnvironmentVariableIsSet(kVariables[i]);
        saved_[i] = qgetenv(kVariables[i]);
    }
    QDir().mkpath(driveC());
    QDir().mkpath(appData());
    if (network.isEmpty())
        QDir().mkpath(this->network());
    else
        copyTree(network, this->network());
    qputenv("QUORVANE_DRIVE_C", QFile::encodeName(driveC()));
    qputenv("QUORVANE_NETWORK", QFile::encodeName(this->network()));
    qputenv("QUORVANE_APPDATA", QFile::encodeName(appData()));
    qputenv("QUORVANE_EVENTLOG", QFile::encodeName(eventLog()));
    qputenv("QUORVANE_REGISTRY", QFile::encodeName(registryFile()));
}

TempWorld::~TempWorld()
{
    for (int i = 0; i < 5; ++i) {
        if (had_[i])
            qputenv(kVariables[i], saved_[i]);
        else
            qunsetenv(kVariables[i]);
    }
}

void TempWorld::addDomain(const QString& domain, int error, int delayMs) const
{
    QDir().mkpath(network() + "/" + domain);
    if (error || delayMs) {
        QByteArray ini = "[domain]\n";
        if (error)
            ini += "error=" + QByteArray::number(error) + "\n";
        if (delayMs)
            ini += "delay_ms=" + QByteArray::number(delayMs) + "\n";
        writeFile(network() + "/" + domain + "/domain.ini", ini);
    }
}

void TempWorld::addNode(const QString& domain, const QString& node, const QString& nodeIni) const
{
    const QString folder = network() + "/" + domain + "/" + node;
    // This also makes the missing folders above C$, so addDomain() need not come first.
    QDir().mkpath(folder + "/C$");
    writeFile(folder + "/node.ini", "[node]\n" + nodeIni.toUtf8());
}

QStringList TempWorld::eventLogLines() const
{
    const QString text = QString::fromUtf8(readFile(eventLog()));
    QStringList lines = text.split('\n');
    // Only empty pieces at the end go: "a\n\nb\n" gives "a", "" and "b".
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TempWorld::writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed open is recorded as a test failure, but the test runs on.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QByteArray TempWorld::readFile(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as empty, which lets eventLogLines() return no lines
    // before the log exists.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString TempWorld::fixtures()
{
    return QStringLiteral(QUORVANE_FIXTURES);
}

QString TempWorld::examples()
{
    return QStringLiteral(QUORVANE_EXAMPLES);
}

QStringList TempWorld::workFiles(qint64 pid) const
{
    const QString id = QString::number(pid);
    // The dot after the id keeps process 12 from matching the files of process 123.
    return QDir(driveC()).entryList({"ShellCommand." + id + ".*", "PIPE." + id + ".*"},
                                    QDir::AllEntries | QDir::System | QDir::Hidden);
}
