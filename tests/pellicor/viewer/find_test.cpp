// The find dialog of a tail window: searches with the wrap to the top, the
// marks it leaves, its keys, and its life beside its window.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "pellicor/viewer/frmfind.h"
#include "pellicor/viewer/sditarvik.h"
#include "pellicorfixture.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"

namespace {

class FindDialogTest : public PellicorTest {
protected:
    // A window on "error at the start\nsecond line\nan ERROR again\n" and its find dialog.
    void SetUp() override
    {
        TempWorld::writeFile(local("a.log"), "error at the start\r\nsecond line\r\nan ERROR again\r\n");
        window = open(local("a.log"));
        ASSERT_TRUE(waitFor([&] { return text(window).endsWith(QStringLiteral("again\n")); }));
        view = window->pane()->lstLog;
        view->setSelStart(0);
        window->pane()->mnuFind->trigger();
        find = window->pane()->findDialog();
        ASSERT_TRUE(find);
    }

    // Types a search text and presses Enter in the box.
    void search(const QString& what)
    {
        find->txtFind->setText(what);
        QTest::keyClick(find->txtFind, Qt::Key_Return);
    }

    bool markedAt(int position, int length)
    {
        view->setSelStart(position);
        view->setSelLength(length);
        return view->selFormats().size() == 1 && view->selColor() == QColor(0, 0, 255) && view->selBold() &&
               view->selItalic();
    }

    frmTarvik* window = nullptr;
    platform::ui::LogView* view = nullptr;
    QPointer<frmFind> find;
};

}  // namespace

TEST_F(FindDialogTest, TheDialogWearsItsWindowsColoursAndTakesItsLastSearch)
{
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->windowTitle(), QStringLiteral("Find in ") + window->windowTitle());
    EXPECT_EQ(find->palette().color(QPalette::Window), view->backColor());
    EXPECT_EQ(find->Label1->palette().color(QPalette::WindowText),
              platform::ui::fromWinColor(window->pane()->mSelColor));
    EXPECT_TRUE(find->txtFind->text().isEmpty());

    search(QStringLiteral("second"));
    EXPECT_EQ(find->txtFind->text(), QStringLiteral("second"));  // Enter inserts nothing
    EXPECT_EQ(panel(window, 2), QStringLiteral("Found at line: 1"));
    // Escape leaves it open.
    QTest::keyClick(find->txtFind, Qt::Key_Escape);
    EXPECT_TRUE(find->isVisible());

    // Closing empties panel 2; the next dialog shows the last search.
    find->cmdClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(find);
    EXPECT_FALSE(window->pane()->FindFormLoaded);
    EXPECT_EQ(panel(window, 2), QString());
    window->pane()->mnuFind->trigger();
    ASSERT_TRUE(window->pane()->findDialog());
    EXPECT_EQ(window->pane()->findDialog()->txtFind->text(), QStringLiteral("second"));

    // Another window's dialog has its own text.
    TempWorld::writeFile(local("b.log"), "b\r\n");
    frmTarvik* other = open(local("b.log"));
    other->pane()->mnuFind->trigger();
    ASSERT_TRUE(other->pane()->findDialog());
    EXPECT_TRUE(other->pane()->findDialog()->txtFind->text().isEmpty());

    // A window that closes takes its dialog along.
    QPointer<frmFind> otherFind = other->pane()->findDialog();
    other->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(otherFind);
}

TEST_F(FindDialogTest, SearchesIgnoreCaseWrapToTheTopAndMarkEveryHit)
{
    const int second = int(text(window).indexOf(QStringLiteral("ERROR")));
    const struct {
        const char* what;
        int position;  // of the selected hit; -1: none
        QString panel;
    } steps[] = {
        // From the caret at 0 the search starts past the hit there: it finds the next one.
        {"error", second, QStringLiteral("Found at line: 2")},
        // Past the last one it wraps to the top.
        {"error", 0, QStringLiteral("Found at line: 0")},
        {"ERROR", second, QStringLiteral("Found at line: 2")},
        {"Error", 0, QStringLiteral("Found at line: 0")},
        // One occurrence only: found again and again through the wrap.
        {"SECOND", 19, QStringLiteral("Found at line: 1")},
        {"second", 19, QStringLiteral("Found at line: 1")},
        {"nowhere", -1, QStringLiteral("Text Not Found.")},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE((QString::fromLatin1(s.what) + QStringLiteral(" at ") + QString::number(s.position)).toStdString());
        search(QString::fromLatin1(s.what));
        EXPECT_EQ(panel(window, 2), s.panel);
        EXPECT_EQ(window->pane()->strFind, QString::fromLatin1(s.what));
        if (s.position >= 0) {
            EXPECT_EQ(view->selStart(), s.position);
            EXPECT_EQ(view->selLength(), int(qstrlen(s.what)));
        } else {
            EXPECT_EQ(view->selStart(), 0);  // the caret stands at the top, nothing selected
            EXPECT_EQ(view->selLength(), 0);
        }
    }
    // The marks stay after the dialog has gone.
    find->close();
    EXPECT_TRUE(markedAt(0, 5));
    EXPECT_TRUE(markedAt(second, 5));
    EXPECT_TRUE(markedAt(19, 6));
    EXPECT_FALSE(markedAt(6, 2));
}

TEST_F(FindDialogTest, AHitInsideAFilterMarkTurnsBlueAndKeepsItsUnderline)
{
    view->setSelStart(19);
    view->setSelLength(6);
    view->setSelColor(QColor(255, 0, 0));
    view->setSelBold(true);
    view->setSelItalic(true);
    view->setSelUnderline(true);
    view->setSelStart(0);
    search(QStringLiteral("second"));
    EXPECT_TRUE(markedAt(19, 6));
    EXPECT_TRUE(view->selUnderline());
}

TEST_F(FindDialogTest, TheFindButtonSearchesAndTheLayoutFollowsTheWidth)
{
    find->txtFind->setText(QStringLiteral("line"));
    QTest::mouseClick(find->cmdFind, Qt::LeftButton);
    EXPECT_EQ(panel(window, 2), QStringLiteral("Found at line: 1"));

    find->resize(platform::ui::toPixelsX(9000), find->height());
    const int width = platform::ui::toTwipsX(find->width());
    const auto near = [](int twips, int expected) { return std::abs(twips - expected) <= 15; };
    EXPECT_TRUE(near(platform::ui::twipsGeometry(find->txtFind).width, int(0.7 * width)));
    EXPECT_TRUE(near(platform::ui::twipsGeometry(find->cmdFind).left, width / 2));
    const platform::ui::TwipsRect button = platform::ui::twipsGeometry(find->cmdFind);
    EXPECT_TRUE(near(platform::ui::twipsGeometry(find->cmdClose).left, button.left + button.width + 1024));
}

TEST_F(FindDialogTest, TheFreeStandingWindowHasItsOwnDialog)
{
    find->close();
    window->mnuDetach->trigger();
    ASSERT_EQ(SDITarvik::windows().size(), 1);
    SDITarvik* free = SDITarvik::windows().first();
    ASSERT_TRUE(waitFor([&] { return !free->pane()->lstLog->text().isEmpty(); }));
    QTest::keyClick(free->pane()->lstLog, Qt::Key_F, Qt::ControlModifier);
    frmFind* freeFind = free->pane()->findDialog();
    ASSERT_TRUE(freeFind);
    EXPECT_EQ(freeFind->windowTitle(), QStringLiteral("Find in ") + free->windowTitle());
    free->pane()->lstLog->setSelStart(0);
    freeFind->txtFind->setText(QStringLiteral("again"));
    QTest::keyClick(freeFind->txtFind, Qt::Key_Enter);
    EXPECT_EQ(free->pane()->statusText(2), QStringLiteral("Found at line: 2"));
    free->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
