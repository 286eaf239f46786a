#pragma once

#include <QStringList>

#include "quorvane/copyplan/core/copyplan.h"

// A plan as lines "node", "node|folder", "node|folder|source", in the order
// the plan keeps them.
inline QStringList planOutline(const copyplan::CopyPlan& plan)
{
    QStringList lines;
    for (const copyplan::Node& node : plan.nodes()) {
        lines << node.name;
        for (const copyplan::Folder& folder : node.folders) {
            lines << node.name + "|" + folder.text;
            for (const QString& source : folder.sources)
                lines << node.name + "|" + folder.text + "|" + source;
        }
    }
    return lines;
}
