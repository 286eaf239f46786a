#pragma once

// The node menu's commands in the real window on the nodes of nodenetwork.h
// (and ATLAS at 127.0.0.2, BOREAS at 127.0.0.3 and this computer at 127.0.0.1).
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <gtest/gtest.h>
#include <optional>

#include "appversion.h"
#include "copyplan/copyplanfixture.h"
#include "nodetools/nodenetwork.h"
#include "platform/core/net.h"
#include "quorvane/nodetools/core/wmireports.h"

inline const QString R50 = QString(50, '#');

// The history's colours: headings, output, errors.
inline const QColor DarkBlue(0, 0, 0x40);
inline const QColor DarkGrey(0x40, 0x40, 0x40);
inline const QColor DarkRed(0xAC, 0, 0);

// The reports as a node answers them, without the window's reporting.
inline nodetools::WmiAccess plainAccess()
{
    return {[](const QString& node) { return platform::net::addConnection(node, {}, 0) == 0; },
            [](const QString& bare) { return platform::wmi::Service::connect(bare); }};
}

class NodeToolsTest : public CopyPlanWindowTest {
protected:
    NodeToolsTest() { nodenetwork::addNodes(world); }

    void SetUp() override
    {
        CopyPlanWindowTest::SetUp();
        openDomain();
    }

    // Chooses a command of the node menu opened on a node of the network tree.
    void onNode(const QString& node, QAction* command)
    {
        popup([&] { click(nodeItem(node), Qt::RightButton); }, command);
    }

    // Makes the nodes the selected nodes (by clicks in the network tree) and
    // chooses a command of the menu opened on the selected list.
    void onAllSelected(const QStringList& nodes, QAction* command)
    {
        if (selected() != nodes) {
            QTest::mouseClick(form->RemoveAll, Qt::LeftButton);
            for (const QString& node : nodes)
                click(nodeItem(node));
        }
        ASSERT_EQ(selected(), nodes);
        popup([&] { QTest::mouseClick(form->lstSelected->viewport(), Qt::RightButton, {}, entryCentre(0)); }, command);
        EXPECT_FALSE(form->copyPlanPanel().allNodes());
        EXPECT_FALSE(state().TreeBusy);
    }

    QString logFile(const QString& name) const { return world.appData() + "/Logs/" + name; }

    // A report file's lines, with the start time of each run checked and
    // written as "# Started <when> on node: <this computer>".
    QStringList fileLines(const QString& name) const
    {
        const QString text = QString::fromUtf8(TempWorld::readFile(logFile(name)));
        EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n"));
        QStringList lines = text.split("\r\n");
        lines.removeLast();
        static const QRegularExpression started("^# Started (.+) on node: (.*)$");
        for (QString& line : lines) {
            const QRegularExpressionMatch match = started.match(line);
            if (match.hasMatch()) {
                EXPECT_EQ(match.captured(2), platform::net::computerName());
                line = "# Started <when> on node: <this computer>";
            }
        }
        return lines;
    }

    // The history's text, a report's line breaks as the history shows them.
    static QString inHistory(const QString& text) { return QString(text).replace("\r\n", "\n"); }

    const QString version = QString("# Tessavolt Quorvane v%1.%2.%3")
                                .arg(appversion::Major)
                                .arg(appversion::Minor)
                                .arg(appversion::Revision);
    const QString started = "# Started <when> on node: <this computer>";

    // The weight and colour of the history where a text last stands.
    struct Style {
        bool bold = false;
        QColor color;
        bool operator==(const Style&) const = default;
    };
    std::optional<Style> styleOf(const QString& text) const
    {
        const qsizetype at = history().lastIndexOf(text);
        if (at < 0)
            return std::nullopt;
        QTextCursor cursor(form->txtLog->document());
        cursor.setPosition(int(at) + 1);
        const QTextCharFormat format = cursor.charFormat();
        return Style{format.fontWeight() == QFont::Bold, format.foreground().color()};
    }
};
