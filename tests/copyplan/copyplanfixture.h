#pragma once

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <functional>
#include <memory>

#include "common/window/windowfixture.h"
#include "copyplan/core/planoutline.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyplan/core/copyplan.h"

// The main window on the temporary world of WindowTest (domain CORP with this
// computer, ATLAS and BOREAS), with helpers to click the trees and the list,
// read popups, and compare the copy plan with what the window shows.
class CopyPlanWindowTest : public WindowTest {
protected:
    platform::ui::TreeView* nodes() const { return form->tvwNodes; }
    QTreeWidgetItem* nodeItem(const QString& key) const { return form->tvwNodes->node(key); }

    void click(QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_NE(item, nullptr);
        form->tvwNodes->scrollToItem(item);
        const QRect rect = form->tvwNodes->visualItemRect(item);
        QTest::mouseClick(form->tvwNodes->viewport(), button, modifiers, rect.center());
    }
    // Opens the domain by a click: its nodes are listed.
    void openDomain(const QString& domain = QStringLiteral("CORP")) { click(nodeItem(domain)); }

    QPoint entryCentre(int row) const { return form->lstSelected->visualItemRect(form->lstSelected->item(row)).center(); }

    QStringList selected() const
    {
        QStringList entries;
        for (int row = 0; row < form->lstSelected->count(); ++row)
            entries << form->lstSelected->item(row)->text();
        return entries;
    }

    // The plan as lines "node", "node|folder", "node|folder|source", in its order.
    QStringList plan() const { return planOutline(form->copyPlan()); }

    // The copy-paths tree below its root in the same form, top to bottom.
    QStringList tree() const
    {
        QStringList lines;
        const std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* item,
                                                                               const QString& path) {
            for (int i = 0; i < item->childCount(); ++i) {
                const QString line = path.isEmpty() ? item->child(i)->text(0) : path + "|" + item->child(i)->text(0);
                lines << line;
                walk(item->child(i), line);
            }
        };
        if (QTreeWidgetItem* root = form->tvwCopyPath->node(QStringLiteral("ROOT")))
            walk(root, {});
        return lines;
    }

    QString rootCaption() const { return form->tvwCopyPath->node(QStringLiteral("ROOT"))->text(0); }

    // The list, the plan, the tree, the destination nodes' indexes and the
    // plan's count of sources agree.
    void expectConsistent()
    {
        QSet<QString> listed;
        for (const QString& entry : selected())
            listed.insert(entry.toUpper());
        QSet<QString> planned;
        for (const copyplan::Node& node : form->copyPlan().nodes())
            planned.insert(node.name);
        EXPECT_EQ(listed, planned);
        const QList<int> indexes = form->copyPlanPanel().destNodeIndexes();
        ASSERT_EQ(indexes.size(), form->copyPlan().nodes().size());
        for (qsizetype i = 0; i < indexes.size(); ++i)
            EXPECT_EQ(platform::ui::TreeView::key(form->tvwCopyPath->nodeAt(indexes.at(i))),
                      form->copyPlan().nodes().at(i).name);
        QStringList shown = tree();
        QStringList held = plan();
        EXPECT_EQ(held.filter(QRegularExpression(QStringLiteral("^[^|]*\\|[^|]*\\|"))).size(),
                  form->copyPlan().sourceCount());
        shown.sort();
        held.sort();
        EXPECT_EQ(shown, held);
    }

    // Opens a popup with `open` and returns its visible items, a submenu's
    // items after its own caption with "> " in front; chooses `choose` while
    // the popup is open (its handler runs before the popup returns), else
    // closes it. `inside` runs while it is open.
    QStringList popup(const std::function<void()>& open, QAction* choose = nullptr,
                      const std::function<void()>& inside = {})
    {
        // What the popup showed; shared, since a popup that never opens leaves the check pending.
        auto captions = std::make_shared<QStringList>();
        auto shown = std::make_shared<bool>(false);
        whenIdle([captions, shown, choose, inside] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            *shown = true;
            const std::function<void(QMenu*, const QString&)> list = [&](QMenu* m, const QString& indent) {
                for (QAction* action : m->actions()) {
                    if (!action->isVisible())
                        continue;
                    *captions << indent + (action->isSeparator() ? QStringLiteral("-") : action->text());
                    if (action->menu())
                        list(action->menu(), indent + "> ");
                }
            };
            list(menu, {});
            if (inside)
                inside();
            if (choose)
                choose->trigger();
            menu->close();
        });
        open();
        QApplication::processEvents();
        return *shown ? *captions : QStringList{QStringLiteral("(no popup)")};
    }
};
