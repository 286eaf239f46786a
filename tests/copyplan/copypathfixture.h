#pragma once

#include <QFile>
#include <QTreeWidgetItem>

#include "copyplanfixture.h"
#include "platform/core/paths.h"
#include "platform/ui/treeview.h"

// The window with ATLAS and BOREAS as destination nodes and a small plan:
//
//   \\ATLAS   \C$\a\  Z:\a\a1.txt  Z:\a\a2.txt
//             \C$\b\  Z:\b\b1.txt
//   \\BOREAS  \C$\a\  Z:\a\a1.txt
//
// with helpers that click the copy-paths tree and read its highlight, and
// that save the plan. Items are named by short labels: "A", "A/a", "A/a/2",
// "B/a/1", "root".
class CopyPathTest : public CopyPlanWindowTest {
protected:
    static inline const QString atlas = QStringLiteral("\\\\ATLAS");
    static inline const QString boreas = QStringLiteral("\\\\BOREAS");

    void SetUp() override
    {
        CopyPlanWindowTest::SetUp();
        openDomain();
        click(nodeItem(atlas));
        click(nodeItem(boreas));
        add("Z:\\a\\a1.txt");
        add("Z:\\a\\a2.txt", atlas);
        add("Z:\\b\\b1.txt", atlas);
        form->tvwCopyPath->expandAll();
        QApplication::processEvents();
    }

    platform::ui::TreeView* tree() const { return form->tvwCopyPath; }

    // Adds a dropped source under one node (or every node).
    void add(const QString& source, const QString& node = {})
    {
        form->AddSources(source, node.isEmpty() ? std::nullopt : std::optional<int>(tree()->index(tree()->node(node))));
        form->tvwCopyPath_Click();
    }

    // The key of a labelled item.
    static QString key(const QString& label)
    {
        if (label == QLatin1String("root"))
            return QStringLiteral("ROOT");
        const QStringList parts = label.split('/');
        QString result = parts.at(0) == QLatin1String("A") ? atlas : boreas;
        if (parts.size() > 1)
            result += "\\C$\\" + parts.at(1) + "\\";
        if (parts.size() > 2)
            result += "Z:\\" + parts.at(1) + "\\" + parts.at(1) + parts.at(2) + ".txt";
        return result;
    }
    QTreeWidgetItem* item(const QString& label) const { return tree()->node(key(label)); }

    QPoint centre(QTreeWidgetItem* item) const
    {
        tree()->scrollToItem(item);
        return tree()->visualItemRect(item).center();
    }
    void clickTree(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, modifiers, centre(item));
    }

    // The highlighted items top to bottom (as keys).
    QStringList highlighted() const
    {
        QStringList keys;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            if (platform::ui::TreeView::bold(*it))
                keys << platform::ui::TreeView::key(*it);
        }
        return keys;
    }
    static QStringList keys(const QStringList& labels)
    {
        QStringList result;
        for (const QString& label : labels)
            result << key(label);
        return result;
    }

    // Right-clicks an item and returns the popup's visible items; chooses
    // `choose` while it is open.
    QStringList rightClick(QTreeWidgetItem* item, QAction* choose = nullptr, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint at = centre(item);
        QStringList captions = popup(
            [&] {
                QTest::mousePress(tree()->viewport(), Qt::RightButton, modifiers, at);
                QTest::mouseRelease(tree()->viewport(), Qt::RightButton, modifiers, at);
            },
            choose);
        return captions;
    }

    // The plan as Save Configuration writes it: its NODE, DESTINATION and
    // SOURCE lines, trimmed.
    QStringList saved()
    {
        const QString file = world.root() + "/saved.xml";
        form->copyPlanPanel().setConfigPath(platform::paths::toWindows(file).path);
        const QString shown = status();  // saving says so there
        form->SaveConfiguration();
        form->setStatusText(shown);
        QStringList lines;
        for (const QByteArray& line : TempWorld::readFile(file).split('\n')) {
            const QString text = QString::fromUtf8(line).trimmed();
            if (text.startsWith("<NODE") || text.startsWith("<DESTINATION") || text.startsWith("<SOURCE"))
                lines << text;
        }
        return lines;
    }
    static QString nodeLine(const QString& node) { return "<NODE name=\"" + node + "\">"; }
    static QString folderLine(const QString& folder) { return "<DESTINATION path=\"" + folder + "\">"; }
    static QString sourceLine(const QString& source) { return "<SOURCE>" + source + "</SOURCE>"; }
};
