// A filter row that cannot be judged is reported in a real box that nobody
// answers: the window goes on reading and its other rows go on starting
// their commands (the recorder program, really started).
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "pellicor/filters/core/filterrows.h"
#include "pellicor/filters/recorder/recording.h"
#include "pellicorfixture.h"
#include "platform/ui/dialogs.h"

using namespace pellicor::filters;

namespace {

class FilterReportTest : public PellicorTest {
protected:
    FilterReportTest() : recording(local(QStringLiteral("record.jsonl")))
    {
        // The real boxes: nobody answers them.
        platform::ui::setDialogHandler(nullptr);
    }

    // The visible message boxes whose text begins so.
    static QList<QMessageBox*> boxes(const QString& start)
    {
        QList<QMessageBox*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->text().startsWith(start))
                found.append(box);
        return found;
    }

    Recording recording;
};

}  // namespace

TEST_F(FilterReportTest, AnUnansweredReportHoldsBackNoOtherRow)
{
    // A modal box would wait in the window's tick: it is noted and closed, so
    // that the test can go on.
    bool modal = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            modal = true;
            box->reject();
        }
    });
    watch.start(20);

    const QString log = local(QStringLiteral("app.log"));
    TempWorld::writeFile(log, "start\r\n");
    frmTarvik* window = open(log);
    ASSERT_TRUE(window);
    // As a configuration file without its End= line leaves a row.
    FilterRow broken = FilterRow::fromSavedColumns(QStringLiteral("boom"), recording.command() + QStringLiteral(" b"),
                                                   QStringLiteral("12/14/2026"), QString(), QString());
    window->pane()->filterRows().append(broken);
    window->pane()->filterRows().append(recorderRow(recording, QStringLiteral("boom"), QStringLiteral("good"), {},
                                                    QDateTime::currentDateTime().addDays(-1),
                                                    QDateTime::currentDateTime().addDays(1)));

    write(log, {QStringLiteral("append:") + hex("boom 1\r\n")});
    ASSERT_TRUE(recording.waitFor(1));
    ASSERT_TRUE(waitFor([&] { return !boxes(QStringLiteral("ProcessFilters: ")).isEmpty(); }));
    // The box stays open, unanswered, while more hits come.
    write(log, {QStringLiteral("append:") + hex("boom 2\r\n")});
    EXPECT_TRUE(recording.waitFor(2));
    EXPECT_EQ(recording.starts(), (QList<QStringList>{{"good"}, {"good"}}));
    EXPECT_TRUE(window->pane()->Poller->isActive() || waitFor([&] { return window->pane()->Poller->isActive(); }));
    EXPECT_FALSE(modal);
    // Reported once, whatever came after.
    EXPECT_EQ(boxes(QStringLiteral("ProcessFilters: ")).size(), 1);
    watch.stop();
}
