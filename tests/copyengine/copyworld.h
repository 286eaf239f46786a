#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "common/tempworld.h"
#include "platform/core/paths.h"

// What the copy engine's tests share of their temporary worlds: local source
// files and the share folders of the nodes of domain CORP.
namespace copytest {

// Domain CORP with ATLAS and BOREAS, which answer, and CALLISTO, which is offline.
inline void addCorp(const TempWorld& world)
{
    world.addDomain("CORP");
    world.addNode("CORP", "ATLAS", "address=127.0.0.2\n");
    world.addNode("CORP", "BOREAS", "address=127.0.0.3\n");
    world.addNode("CORP", "CALLISTO", "address=127.0.0.4\nonline=false\n");
}

// Writes a local file below the world's "src" folder; its Windows path.
inline QString source(const TempWorld& world, const QString& name, const QByteArray& bytes)
{
    const QString local = world.root() + "/src/" + name;
    TempWorld::writeFile(local, bytes);
    return platform::paths::toWindows(local).path;
}

// The Windows path of a file below "src" that does not exist.
inline QString missingSource(const TempWorld& world, const QString& name)
{
    return platform::paths::toWindows(world.root() + "/src/" + name).path;
}

// The local folder of a node's C$ share ("ATLAS" or "\\ATLAS").
inline QString share(const TempWorld& world, const QString& node)
{
    QString name = node;
    while (name.startsWith(QLatin1Char('\\')))
        name.remove(0, 1);
    return world.network() + "/CORP/" + name + "/C$";
}

// Many sources, each with an old copy of itself already in the folder: a run
// over them is under way for a while, and every file it writes goes through a
// named temporary beside its old copy. To catch a run in the middle of its
// work from outside, where a single large file would be copied too fast (its
// holes skipped, or copied by the kernel).
struct OverOldCopies {
    static constexpr int Count = 2000;
    static constexpr qsizetype Size = 8 * 1024;

    // The sources' Windows paths.
    static QStringList sources(const TempWorld& world)
    {
        QStringList paths;
        for (int n = 0; n < Count; ++n)
            paths.append(source(world, name(n), bytes(n)));
        return paths;
    }
    // Puts the old copies into folder (a local path), emptied first.
    static void placeOld(const QString& folder)
    {
        QDir(folder).removeRecursively();
        for (int n = 0; n < Count; ++n)
            TempWorld::writeFile(folder + "/" + name(n), "old");
    }
    // Whether the first new copy has taken its name: the run is under way.
    static bool begun(const QString& folder) { return QFileInfo(folder + "/" + name(0)).size() == Size; }
    // How many files hold their new content; the others must still be old.
    static int copied(const QString& folder, QStringList* torn)
    {
        int whole = 0;
        for (int n = 0; n < Count; ++n) {
            const QByteArray now = TempWorld::readFile(folder + "/" + name(n));
            if (now == bytes(n))
                ++whole;
            else if (now != "old")
                torn->append(name(n));
        }
        return whole;
    }
    static QString name(int n) { return QString("f%1.bin").arg(n, 4, 10, QChar('0')); }
    static QByteArray bytes(int n) { return QByteArray(Size, char('a' + n % 26)); }
};

}  // namespace copytest
