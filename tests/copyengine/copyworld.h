#pragma once

#include <QString>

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

}  // namespace copytest
