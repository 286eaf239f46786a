#pragma once

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <functional>

#include "common/window/windowfixture.h"
#include "platform/ui/treeview.h"
#include "quorvane/monitors/monitorui.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/monitors/porttree.h"

// The port monitor is off: no item checked, no bulb, tree or timer, no
// sample under way.
inline void expectMonitorOff(const frmQuorvane& form)
{
    const monitors::PortMonitor& monitor = form.portMonitor();
    EXPECT_FALSE(monitor.running());
    EXPECT_FALSE(monitor.treeView());
    EXPECT_FALSE(monitor.sampleInProgress());
    EXPECT_FALSE(form.mnuNetStatA->isChecked());
    EXPECT_FALSE(form.mnuNetstatB->isChecked());
    EXPECT_TRUE(form.SampleIndicator->isHidden());
    EXPECT_TRUE(form.NetView->isHidden());
    EXPECT_FALSE(form.IPMonitor->isActive());
}

// The main window with helpers for the port monitor: clicks on the log's
// text, on tree items and on the light bulb, and the IP popup answered.
class MonitorTest : public WindowTest {
protected:
    // Clicks the character at offset within the first occurrence of needle
    // in the history log (scrolled into view first).
    void clickLog(const QString& needle, int offset = 1)
    {
        const QString text = form->txtLog->text();
        const qsizetype at = text.indexOf(needle);
        ASSERT_GE(at, 0) << "not in the log: " << needle.toStdString();
        QTextCursor cursor(form->txtLog->document());
        cursor.setPosition(int(at + offset));
        form->txtLog->setTextCursor(cursor);
        form->txtLog->ensureCursorVisible();
        const QRect before = form->txtLog->cursorRect(cursor);
        cursor.setPosition(int(at + offset + 1));
        const QRect after = form->txtLog->cursorRect(cursor);
        const QPoint middle((before.x() + after.x()) / 2, before.center().y());
        QTest::mouseClick(form->txtLog->viewport(), Qt::LeftButton, {}, middle);
    }

    void clickItem(QTreeWidgetItem* item)
    {
        ASSERT_NE(item, nullptr);
        form->NetView->scrollToItem(item);
        const QRect rect = form->NetView->visualItemRect(item);
        QTest::mouseClick(form->NetView->viewport(), Qt::LeftButton, {}, rect.center());
    }

    void clickBulb(Qt::MouseButton button)
    {
        QTest::mouseClick(form->SampleIndicator, button, {}, QPoint(5, 5));
    }

    // Answers the next popup menu: records the visible items' captions and
    // chooses the item (none: closes the menu).
    void answerPopup(QStringList* captions, QAction* choose = nullptr)
    {
        whenIdle([captions, choose] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(popup, nullptr) << "no popup menu is open";
            for (QAction* action : popup->actions())
                if (action->isVisible())
                    captions->append(action->isSeparator() ? QStringLiteral("-") : action->text());
            if (choose) {
                popup->setActiveAction(choose);
                QTest::keyClick(popup, Qt::Key_Return);
            } else {
                popup->close();
            }
        });
    }

    // The history log holding a sample composed from a table: the running
    // monitor in report view, as the sampler leaves it.
    void showReport(const monitors::netstat::PortTable& table, bool executables)
    {
        monitors::PortMonitor& monitor = form->portMonitor();
        monitor.setRunning(true);
        monitor.setTreeView(false);
        form->mnuNetStatA->setChecked(!executables);
        form->mnuNetstatB->setChecked(executables);
        form->txtLog->show();
        form->txtLog->setText(QString());
        monitor.resetSample();
        monitor.setTable(table);
        form->rtfDouble->setText(QString());
        form->ShowPortReport();
        monitor.replaceSample(*form->rtfDouble->document());
    }

    int batchRuns() const { return int(processes.requests(platform::process::Kind::Batch).size()); }
};
