// Help > Contents (the help page, or the help text in a tail window) and the
// about box, from the frame, a tail window and a free-standing window.
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

#include "appversion.h"
#include "common/processrecorder.h"
#include "common/standinopener.h"
#include "pellicor/viewer/frmabout.h"
#include "pellicor/viewer/sditarvik.h"
#include "pellicorfixture.h"
#include "platform/core/settings.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"

namespace msg = platform::ui::msg;
using platform::process::Kind;
using platform::process::Request;
using platform::process::Started;

namespace {

class ViewerHelpTest : public PellicorTest {
protected:
    ViewerHelpTest()
    {
        hadReadme_ = qEnvironmentVariableIsSet("PELLICOR_README");
        readme_ = qgetenv("PELLICOR_README");
        TempWorld::writeFile(helpText(), "How to follow a file.\r\nMore help.\r\n");
        qputenv("PELLICOR_README", QFile::encodeName(helpText()));
    }
    ~ViewerHelpTest() override
    {
        if (hadReadme_)
            qputenv("PELLICOR_README", readme_);
        else
            qunsetenv("PELLICOR_README");
    }

    QString helpText() const { return local(QStringLiteral("help/Pellicor.README")); }

    void withoutBrowser()
    {
        processes.answerWith([](const Request& request) {
            return request.kind == Kind::Opener ? Started{false, -1, QStringLiteral("no browser")}
                                                : Started{true, 1, {}};
        });
    }

    // Runs the about box that an action shows: check sees it, then OK closes
    // it. False when no box was shown.
    static bool whileAboutShows(QAction* action, const std::function<void(frmAbout*)>& check)
    {
        bool shown = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* about = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
            if (!about)
                return;
            poll.stop();
            shown = true;
            check(about);
            QTest::mouseClick(about->cmdOK, Qt::LeftButton);
        });
        poll.start();
        action->trigger();
        return shown;
    }

    ProcessRecorder processes;

private:
    bool hadReadme_ = false;
    QByteArray readme_;
};

}  // namespace

TEST_F(ViewerHelpTest, ContentsShowsTheHelpPageWhenTheDesktopCanOpenIt)
{
    frame->mnuContents->trigger();
    ASSERT_EQ(processes.requests().size(), 1);
    EXPECT_EQ(processes.requests().at(0).kind, Kind::Opener);
    EXPECT_EQ(processes.requests().at(0).arguments,
              QStringList{platform::settings::makerWebSite() + QStringLiteral("/Pellicor.html")});
    EXPECT_EQ(state().Monitors.count(), 0);
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(ViewerHelpTest, WithoutABrowserTheHelpTextFollowsInAMaximisedWindowOnce)
{
    withoutBrowser();
    TempWorld::writeFile(local("a.log"), "a\r\n");
    frmTarvik* tail = open(local("a.log"));

    // A tail window's item gives the frame's help.
    tail->mnuContents->trigger();
    ASSERT_EQ(state().Monitors.count(), 2);
    frmTarvik* help = windowOf(helpText());
    ASSERT_TRUE(help);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Pellicor.README"));
    EXPECT_TRUE(help->isMaximized());
    EXPECT_EQ(help->pane()->lstLog->backColor(), platform::ui::systemColor(15));
    ASSERT_TRUE(waitFor([&] { return text(help) == QStringLiteral("How to follow a file.\nMore help.\n"); }));
    EXPECT_TRUE(help->pane()->Poller->isActive());  // followed like any file
    EXPECT_TRUE(dialogs.asked().isEmpty());

    // Once: a second Contents says so and leaves the open one as it is.
    dialogs.message(QStringLiteral("Err 457: "), msg::OK, frame->windowTitle(), msg::Critical);
    frame->mnuContents->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(state().Monitors.count(), 2);
    EXPECT_EQ(windowOf(helpText()), help);

    // From a free-standing window the box carries its caption; the help
    // window is the frame's.
    tail->mnuDetach->trigger();
    ASSERT_EQ(SDITarvik::windows().size(), 1);
    SDITarvik* free = SDITarvik::windows().first();
    dialogs.message(QStringLiteral("Err 457: "), msg::OK, free->windowTitle(), msg::Critical);
    free->mnuContents->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
}

// The desktop's opener starts, finds no browser and ends with an error: the
// help text stands in for the page, and the link asks for a browser.
TEST_F(ViewerHelpTest, AnOpenerThatEndsWithAnErrorCountsAsNoBrowser)
{
    processes.startsReally(Kind::Opener);
    const StandInOpener opener(world.root(), 3);
    frame->mnuContents->trigger();
    frmTarvik* help = windowOf(helpText());
    ASSERT_TRUE(help);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Pellicor.README"));
    EXPECT_TRUE(dialogs.asked().isEmpty());

    dialogs.openFile(QStringLiteral("Please select a browser:"), std::nullopt);
    EXPECT_TRUE(whileAboutShows(frame->mnuAbout, [&](frmAbout* about) {
        QTest::mouseClick(about->lblURL, Qt::LeftButton);
        EXPECT_EQ(dialogs.pending(), 0);
    }));
    EXPECT_EQ(opener.targets(), (QStringList{platform::settings::makerWebSite() + QStringLiteral("/Pellicor.html"),
                                             platform::settings::makerWebSite()}));
}

TEST_F(ViewerHelpTest, WithNeitherBrowserNorHelpTextContentsDoesNothing)
{
    withoutBrowser();
    QFile::remove(helpText());
    frame->mnuContents->trigger();
    EXPECT_EQ(state().Monitors.count(), 0);
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(ViewerHelpTest, TheAboutBoxIsACircleAtItsOwnersCornerWithTheVersion)
{
    const bool shown = whileAboutShows(frame->mnuAbout, [&](frmAbout* about) {
        EXPECT_EQ(about->pos(), frame->frameGeometry().topLeft());
        EXPECT_EQ(about->lblVersion->text(), QStringLiteral("Version %1.%2.%3")
                                                 .arg(appversion::Major)
                                                 .arg(appversion::Minor)
                                                 .arg(appversion::Revision));
        EXPECT_TRUE(about->lblTitle->text().startsWith(QStringLiteral("Pellicor")));
        EXPECT_TRUE(about->lblTitle->text().endsWith(QLatin1Char(' ') + QString::number(QDate::currentDate().year())));
        EXPECT_EQ(about->lblURL->text(), QStringLiteral("Tessavolt"));
        EXPECT_TRUE(about->windowFlags() & Qt::FramelessWindowHint);
        // A circle as wide as the box is high, at its left.
        const int diameter = platform::ui::toPixelsY(3900);
        const QRect bounds = about->mask().boundingRect();
        EXPECT_LE(std::abs(bounds.width() - diameter), 1);
        EXPECT_LE(std::abs(bounds.height() - diameter), 1);  // as the ellipse is rastered
        EXPECT_EQ(bounds.left(), 0);
        EXPECT_LE(bounds.top(), 1);
        EXPECT_FALSE(about->mask().contains(QPoint(diameter + 2, diameter / 2)));
        EXPECT_TRUE(about->mask().contains(QPoint(diameter / 2, diameter / 2)));
    });
    EXPECT_TRUE(shown);

    // The tail window's item opens it at the frame's corner, the
    // free-standing window's at its own.
    TempWorld::writeFile(local("a.log"), "a\r\n");
    frmTarvik* tail = open(local("a.log"));
    EXPECT_TRUE(whileAboutShows(tail->mnuAbout, [&](frmAbout* about) {
        EXPECT_EQ(about->pos(), frame->frameGeometry().topLeft());
    }));
    tail->mnuDetach->trigger();
    ASSERT_EQ(SDITarvik::windows().size(), 1);
    SDITarvik* free = SDITarvik::windows().first();
    EXPECT_TRUE(whileAboutShows(free->mnuAbout, [&](frmAbout* about) {
        EXPECT_EQ(about->pos(), free->frameGeometry().topLeft());
    }));
}

TEST_F(ViewerHelpTest, TheAboutBoxsButtonsAndLinks)
{
    // System Info has no counterpart here: it says so.
    dialogs.message(QStringLiteral("System Information Is Unavailable At This Time"), msg::OK,
                    QStringLiteral("Pellicor"), msg::Exclamation);
    // The credits.
    dialogs.message(QStringLiteral("\r\n______________________\r\n"), msg::OK, QStringLiteral("Tessavolt"),
                    msg::Information);
    // The link: the maker's page in the desktop's browser; without one the
    // user is asked for a browser, and Cancel does nothing.
    dialogs.openFile(QStringLiteral("Please select a browser:"), std::nullopt);
    dialogs.openFile(QStringLiteral("Please select a browser:"), windows(local("browser")));
    EXPECT_TRUE(whileAboutShows(frame->mnuAbout, [&](frmAbout* about) {
        QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);
        QTest::mouseClick(about->PicIcon, Qt::LeftButton);
        QTest::mouseClick(about->lblURL, Qt::LeftButton);
        ASSERT_EQ(processes.requests().size(), 1);
        EXPECT_EQ(processes.requests().at(0).arguments, QStringList{platform::settings::makerWebSite()});
        withoutBrowser();
        QTest::mouseClick(about->lblURL, Qt::LeftButton);
        EXPECT_EQ(processes.requests().size(), 2);  // the opener tried
        QTest::mouseClick(about->lblURL, Qt::LeftButton);
        ASSERT_EQ(processes.requests().size(), 4);
        EXPECT_EQ(processes.requests().at(3).program, local("browser"));
        EXPECT_EQ(processes.requests().at(3).arguments, QStringList{platform::settings::makerWebSite()});
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }));
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(ViewerHelpTest, SystemInfoStartsTheToolWhereItIsFound)
{
    // The look-up is Quorvane's (tested there): here, the folder a registry value names.
    TempWorld::writeFile(world.driveC() + "/Tools/MSINFO32.EXE", "MZ");
    TempWorld::writeFile(world.registryFile(), "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]"
                                               "\r\n\"PATH\"=\"C:\\\\Tools\"\r\n");
    EXPECT_TRUE(whileAboutShows(frame->mnuAbout, [&](frmAbout* about) {
        QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);
    }));
    ASSERT_EQ(processes.requests(Kind::Program).size(), 1);
    EXPECT_EQ(processes.requests(Kind::Program).last().program, QStringLiteral("C:\\Tools\\MSINFO32.EXE"));
    EXPECT_TRUE(processes.requests(Kind::Program).last().arguments.isEmpty());
    EXPECT_TRUE(dialogs.asked().isEmpty());

    // A tool that cannot start is unavailable too.
    processes.answerWith([](const Request&) { return Started{false, -1, QStringLiteral("cannot start")}; });
    dialogs.message(QStringLiteral("System Information Is Unavailable At This Time"), msg::OK,
                    QStringLiteral("Pellicor"), msg::Exclamation);
    EXPECT_TRUE(whileAboutShows(frame->mnuAbout, [&](frmAbout* about) {
        QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);
    }));
    EXPECT_EQ(dialogs.pending(), 0);
}
