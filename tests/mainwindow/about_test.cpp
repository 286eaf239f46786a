// The Help menu and the about box.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "common/standinopener.h"
#include "common/window/windowfixture.h"
#include "platform/core/paths.h"
#include "quorvane/mainwindow/frmquorvaneabout.h"

namespace {

using platform::process::Kind;

// Reads back what the menu items handed to the opener. The fixture's processes record the opener
// requests, so a test triggers an item and then compares the recorded targets.
class HelpTest : public WindowTest {
protected:
    // Gives one string per recorded opener request, its arguments joined by a space. Comparing the
    // whole list therefore checks the number and order of requests as well as their targets.
    QStringList opened() const
    {
        QStringList targets;
        for (const platform::process::Request& request : processes.requests(Kind::Opener))
            targets << request.arguments.join(QLatin1Char(' '));
        return targets;
    }
};

TEST_F(HelpTest, WithoutAHelpFileContentsOpensTheProductPage)
{
    // The path lies in the test's own world and no file is written there, so Contents finds no
    // help file and falls back to the page that the Web item opens.
    qputenv("QUORVANE_HELPFILE", QFile::encodeName(world.root() + QStringLiteral("/missing.chm")));
    form->mnuContents->trigger();
    form->mnuWeb->trigger();
    // The environment belongs to the whole process, so the variable must go before another test
    // runs.
    qunsetenv("QUORVANE_HELPFILE");
    EXPECT_EQ(opened(), (QStringList{QStringLiteral("https://www.tessavolt.example/Quorvane.html"),
                                     QStringLiteral("https://www.tessavolt.example/Quorvane.html")}));
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(HelpTest, ContentsOpensTheHelpFile)
{
    const QString help = world.root() + QStringLiteral("/Quorvane.chm");
    TempWorld::writeFile(help, "help");
    qputenv("QUORVANE_HELPFILE", QFile::encodeName(help));
    form->mnuContents->trigger();
    qunsetenv("QUORVANE_HELPFILE");
    EXPECT_EQ(opened(), QStringList{help});
}

TEST_F(HelpTest, AnOpenerThatCannotBeStartedIsReported)
{
    processes.answerWith([](const platform::process::Request&) {
        return platform::process::Started{false, -1, QStringLiteral("Cannot start xdg-open: no such executable")};
    });
    const QString page = QStringLiteral("https://www.tessavolt.example/Quorvane.html");
    const QString description = QStringLiteral("Can't open ") + page + QStringLiteral("\r\nCannot start xdg-open: no such executable");
    // The answer is queued before the trigger because the box comes up, and must be answered,
    // while trigger() is still running. The box breaks its lines with CR LF, the history with LF
    // alone.
    dialogs.message(description, platform::ui::msg::OK, QStringLiteral("Quorvane"), platform::ui::msg::Critical);
    form->mnuWeb->trigger();
    EXPECT_TRUE(history().endsWith(QStringLiteral("Error: Can't open ") + page +
                                   QStringLiteral("\nCannot start xdg-open: no such executable\n")))
        << history().toStdString();
}

// The opener starts, finds nothing to open the help with and ends with an
// error: the same failure as an opener that cannot start, for both items.
TEST_F(HelpTest, AnOpenerThatEndsWithAnErrorIsReported)
{
    const QString help = world.root() + QStringLiteral("/Quorvane.chm");
    TempWorld::writeFile(help, "help");
    qputenv("QUORVANE_HELPFILE", QFile::encodeName(help));
    processes.startsReally(Kind::Opener);
    const StandInOpener opener(world.root(), 3);
    const QString page = QStringLiteral("https://www.tessavolt.example/Quorvane.html");
    // The box names the help file by its Windows form, while the opener receives the plain path,
    // as the last check shows. The page is the same in both.
    const struct {
        QAction* item;
        QString target;
    } cases[] = {
        {form->mnuContents, platform::paths::toWindows(help).path},
        {form->mnuWeb, page},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const QString description = QStringLiteral("Can't open ") + c.target + QStringLiteral("\r\n") + opener.path() +
                                    QStringLiteral(" ended with exit code 3: no program on this system opened it.");
        dialogs.message(description, platform::ui::msg::OK, QStringLiteral("Quorvane"), platform::ui::msg::Critical);
        c.item->trigger();
        // No queued answer is left, so the box had been shown by the time trigger() returned.
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_TRUE(history().endsWith(QStringLiteral("Error: ") + QString(description).replace("\r\n", "\n") +
                                       QStringLiteral("\n")))
            << history().toStdString();
    }
    qunsetenv("QUORVANE_HELPFILE");
    EXPECT_EQ(opener.targets(), (QStringList{help, page}));
}

class AboutTest : public HelpTest {
protected:
    // Opens the about box as Help > About does and runs the steps while it is open.
    void withAbout(const std::function<void(frmQuorvaneAbout&)>& steps)
    {
        bool ran = false;
        // Queued before the trigger, because trigger() comes back only after the modal box has
        // closed. The references to ran and steps stay valid for the same reason.
        whenIdle([&] {
            auto* about = qobject_cast<frmQuorvaneAbout*>(QApplication::activeModalWidget());
            // A failed assertion here leaves only the lambda; ran stays false and the check after
            // the trigger reports it.
            ASSERT_NE(about, nullptr);
            steps(*about);
            ran = true;
            // The steps may close the box themselves, as the mail link does; otherwise OK closes
            // it so that trigger() can return.
            if (about->isVisible())
                QTest::mouseClick(about->cmdOK, Qt::LeftButton);
        });
        form->mnuAbout->trigger();
        EXPECT_TRUE(ran);
    }
};

TEST_F(AboutTest, ShowsTitleAndVersionInACircle)
{
    withAbout([&](frmQuorvaneAbout& about) {
        EXPECT_EQ(about.lblTitle->text(), QStringLiteral("Quorvane"));
        EXPECT_EQ(about.lblVersion->text(), QStringLiteral("Version 1.0.0"));
        EXPECT_EQ(about.lblURL->text(), QStringLiteral("Contact The Developer"));
        // A circle as wide as the window is high, at its top left.
        const int h = about.height();
        // The last point tested needs this: it lies midway between the circle's right edge and the
        // window's. With height 200 and width 300 the circle has centre (100, 100) and radius 100,
        // so (100, 2) is inside, while (2, 2), about 139 from the centre, and (250, 100) are
        // outside.
        ASSERT_GT(about.width(), h);
        const QRegion mask = about.mask();
        EXPECT_TRUE(mask.contains(QPoint(h / 2, h / 2)));
        EXPECT_TRUE(mask.contains(QPoint(h / 2, 2)));
        EXPECT_FALSE(mask.contains(QPoint(2, 2)));
        EXPECT_FALSE(mask.contains(QPoint((h + about.width()) / 2, h / 2)));
        EXPECT_TRUE(about.Timer1->isActive());
        EXPECT_EQ(about.Timer1->interval(), 500);
    });
}

TEST_F(AboutTest, TheColoursChangeFromTheThirdTick)
{
    form->SetBackColor(false, 0x123456);
    withAbout([&](frmQuorvaneAbout& about) {
        EXPECT_EQ(about.surfaceColor(), 0x123456u);
        // The wait runs the event loop, so the timer can tick; at 500 ms a tick, two ticks take
        // about one second of the five allowed.
        QTRY_COMPARE_WITH_TIMEOUT(about.TimerTicks, 2, 5000);
        // Two ticks in, the box still shows the main window's colour.
        EXPECT_EQ(about.surfaceColor(), 0x123456u);
        const bool firstShown = !about.PicIcon[0]->isHidden();
        QTRY_VERIFY_WITH_TIMEOUT(about.surfaceColor() != 0x123456u, 5000);
        // The starting 0x123456 lies below this range, so a new colour within it can't equal the
        // old one and the wait above can't miss the change.
        EXPECT_GE(about.surfaceColor(), 0x400000u);
        EXPECT_LE(about.surfaceColor(), 0xFFFFFFu);
        EXPECT_EQ(about.surfaceColor(), about.RandomColor);
        // The icon pictures swap with each colour.
        EXPECT_NE(!about.PicIcon[0]->isHidden(), firstShown);
        EXPECT_NE(about.PicIcon[0]->isHidden(), about.PicIcon[1]->isHidden());
    });
}

TEST_F(AboutTest, TheMailLinkClosesTheBoxAndLeavesOneEntry)
{
    const int entriesBefore = int(history().count(QStringLiteral("mailto:")));
    withAbout([&](frmQuorvaneAbout& about) {
        QTest::mouseClick(about.lblURL, Qt::LeftButton);
        EXPECT_FALSE(about.isVisible());
    });
    ASSERT_EQ(opened().size(), 1);
    const QString mail = opened().first();
    // Only the start is compared, as the body follows it. The opener gets subject and body, the
    // history the bare address.
    EXPECT_TRUE(mail.startsWith(QStringLiteral("mailto:support@tessavolt.example?subject=Quorvane%201.0.0&body=")))
        << mail.toStdString();
    EXPECT_EQ(history().count(QStringLiteral("mailto:")), entriesBefore + 1);
    EXPECT_TRUE(history().endsWith(QStringLiteral("mailto:support@tessavolt.example")));
}

TEST_F(AboutTest, AMailLinkThatCannotBeOpenedIsReported)
{
    processes.answerWith([](const platform::process::Request&) {
        return platform::process::Started{false, -1, QStringLiteral("no mail program")};
    });
    dialogs.message(QStringLiteral("Can't open mailto:support@tessavolt.example"), platform::ui::msg::OK,
                    QStringLiteral("Quorvane"), platform::ui::msg::Critical);
    withAbout([&](frmQuorvaneAbout& about) { QTest::mouseClick(about.lblURL, Qt::LeftButton); });
    EXPECT_EQ(dialogs.asked().size(), 1);
    EXPECT_TRUE(history().contains(QStringLiteral("Error: Can't open mailto:support@tessavolt.example")));
}

TEST_F(AboutTest, TheIconOpensTheMakersSite)
{
    withAbout([&](frmQuorvaneAbout& about) {
        // The timer swaps the pictures, so the click goes to whichever is shown at this moment.
        QWidget* icon = about.PicIcon[0]->isHidden() ? about.PicIcon[1] : about.PicIcon[0];
        QTest::mouseClick(icon, Qt::LeftButton);
    });
    EXPECT_EQ(opened(), QStringList{QStringLiteral("https://www.tessavolt.example")});
}

}  // namespace
