// The session ends (the system asks the viewer to end) while a real box is
// open: the box ends, every window closes, the control file goes, and
// nothing is deleted under a box that still runs.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "pellicor/viewer/core/controlchannel.h"
#include "pellicorfixture.h"
#include "platform/ui/dialogs.h"

using namespace pellicor::viewer;

namespace {

class SessionEndTest : public PellicorTest {
protected:
    SessionEndTest()
    {
        // The real boxes: nobody answers them.
        platform::ui::setDialogHandler(nullptr);
    }
    ~SessionEndTest() override { platform::ui::resumeDialogs(); }

    QString controlFile() const
    {
        return world.appData() + QLatin1Char('/') + ControlChannel::fileName(QCoreApplication::applicationPid());
    }

    // Acts on the next modal dialog once it shows, from the event loop it runs.
    static void whenShown(const std::function<void(QDialog*)>& act)
    {
        auto* timer = new QTimer;
        const QDeadlineTimer deadline(20000);
        QObject::connect(timer, &QTimer::timeout, [timer, deadline, act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(dialog);
            } else if (deadline.hasExpired()) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no box was shown";
            }
        });
        timer->start(10);
    }

    // The session ends while a box that does not wait for its answer is
    // open; what the box showed is kept.
    void endWhenModelessShown()
    {
        auto* timer = new QTimer;
        const QDeadlineTimer deadline(20000);
        QObject::connect(timer, &QTimer::timeout, [this, timer, deadline] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->isVisible()) {
                    timer->stop();
                    timer->deleteLater();
                    boxText = box->text();
                    frame->endSession();
                    return;
                }
            }
            if (deadline.hasExpired()) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no box was shown";
            }
        });
        timer->start(10);
    }

    // The session ends while the next box is open; what the box showed is kept.
    void endWhenShown()
    {
        whenShown([this](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                boxText = box->text();
            else if (auto* input = qobject_cast<QInputDialog*>(dialog))
                boxText = input->labelText();
            frame->endSession();
        });
    }

    // Answers the configuration question with Yes.
    static void answerYes()
    {
        whenShown([](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_TRUE(box);
            box->button(QMessageBox::Yes)->click();
        });
    }

    void expectEndedInOrder()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(frame->hasClosed());
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(state().Monitors.count(), 0);
        EXPECT_FALSE(QFileInfo::exists(controlFile()));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    QString boxText;
};

}  // namespace

TEST_F(SessionEndTest, ThePollingIntervalBoxesEndWithTheSession)
{
    ASSERT_TRUE(frame->MDIForm_Load({}));
    TempWorld::writeFile(local("app.log"), "app\r\n");
    frmTarvik* window = open(local("app.log"));
    ASSERT_TRUE(window);
    QPointer<TailPane> pane = window->pane();
    endWhenShown();
    // Chosen from the view's popup menu, as the user does: the menu (the
    // window's) is still on the way back when the box returns.
    QMenu* menu = window->RightClick;
    menu->popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(window->pane()->mnuPollInterval);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(boxText.startsWith(QStringLiteral("Enter the new polling interval"))) << boxText.toStdString();
    expectEndedInOrder();
    EXPECT_FALSE(pane);
}

TEST_F(SessionEndTest, ThePollingIntervalsErrorBoxEndsWithTheSession)
{
    ASSERT_TRUE(frame->MDIForm_Load({}));
    TempWorld::writeFile(local("app.log"), "app\r\n");
    frmTarvik* window = open(local("app.log"));
    ASSERT_TRUE(window);
    // A number the timer does not take, then the error box.
    whenShown([this](QDialog* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        ASSERT_TRUE(input);
        input->setTextValue(QStringLiteral("abc"));
        endWhenShown();
        input->accept();
    });
    window->pane()->mnuPollInterval_Click();
    EXPECT_TRUE(boxText.startsWith(QStringLiteral("Error "))) << boxText.toStdString();
    expectEndedInOrder();
}

TEST_F(SessionEndTest, AFilesFailureBoxEndsWithTheSession)
{
    ASSERT_TRUE(frame->MDIForm_Load({}));
    QDir().mkpath(local("folder"));
    endWhenShown();
    frame->LaunchDispatcher(windows(local("folder")), true);
    EXPECT_TRUE(boxText.startsWith(QStringLiteral("Can't position "))) << boxText.toStdString();
    expectEndedInOrder();
}

TEST_F(SessionEndTest, AFilterWithoutItsScheduleReportedInABoxEndsWithTheSession)
{
    ASSERT_TRUE(frame->MDIForm_Load({QStringLiteral("/POLL=20")}));
    TempWorld::writeFile(local("app.log"), "start\r\n");
    TempWorld::writeFile(local("rows.pcr"), "#--- PELLICOR CONFIGURATION FILE ---\r\nMonitor=" +
                                                windows(local("app.log")).toUtf8() +
                                                "\r\nWindowState=0\r\nFilter=hit\r\nCommand=true\r\n");
    answerYes();
    ASSERT_TRUE(frame->ParseCommandLine({windows(local("rows.pcr"))}));
    ASSERT_TRUE(windowOf(local("app.log")));
    // The report does not wait for its answer: the window goes on meanwhile.
    endWhenModelessShown();
    write(local("app.log"), {QStringLiteral("append:") + hex("a hit\r\n")});
    ASSERT_TRUE(waitFor([&] { return frame->hasClosed(); }));
    EXPECT_TRUE(boxText.startsWith(QStringLiteral("ProcessFilters: "))) << boxText.toStdString();
    expectEndedInOrder();
    // The box went with its window.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(widget) && widget->isVisible());
}

TEST_F(SessionEndTest, TheFramesBoxesEndWithTheSessionAndNothingFollowsThem)
{
    TempWorld::writeFile(local("app.log"), "app\r\n");
    TempWorld::writeFile(local("bad.pcr"), "#--- PELLICOR CONFIGURATION FILE ---\r\nPoll=5\r\n");
    TempWorld::writeFile(world.appData() + QStringLiteral("/Pellicor.FIRST"), {});
    const struct {
        const char* box;
        QStringList arguments;
        bool question;  // the configuration question comes first, answered Yes
        const char* text;
    } cases[] = {
        {"the interval warning", {QStringLiteral("/POLL=abc")}, false, "/POLL=abc: not a polling interval"},
        {"a missing file", {windows(local("missing.log"))}, false, "\r\nDoes not exist."},
        {"the configuration question", {windows(local("app.pcr"))}, false, "Do you want to load configration file?"},
        {"a configuration that fails", {windows(local("bad.pcr"))}, true, "ParseConfiguration: Err 91"},
        {"the usage", {QStringLiteral("/?")}, false, "Usage: Pellicor"},
    };
    TempWorld::writeFile(local("app.pcr"), "not a configuration");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        platform::ui::resumeDialogs();
        state().bUnloadingAll = false;
        frame = std::make_unique<MDITarvik>();
        frame->setWindowTitle(QStringLiteral("Pellicor v1.0.0"));
        boxText.clear();
        if (c.question) {
            whenShown([this](QDialog* dialog) {
                qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
                endWhenShown();
            });
        } else {
            endWhenShown();
        }
        frame->MDIForm_Load(c.arguments);
        EXPECT_TRUE(boxText.contains(QString::fromLatin1(c.text))) << boxText.toStdString();
        expectEndedInOrder();
        // The start-up stopped at the box: no window, no help, no control file.
        EXPECT_FALSE(frame->controlChannel());
        EXPECT_TRUE(QFileInfo::exists(world.appData() + QStringLiteral("/Pellicor.FIRST")));
    }
}
