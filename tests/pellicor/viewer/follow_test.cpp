// Following a file that a writer process changes as loggers do: the view
// holds exactly the file's text, each line once, in order.
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "pellicor/filters/recorder/recording.h"
#include "pellicor/viewer/modtarvik.h"
#include "platform/core/envguard.h"
#include "pellicorfixture.h"

namespace {

// Each test starts from an empty log with a window already open on it, hands write() a list of
// steps for the writer process, and waits until the view's text matches. Expected texts are
// cumulative, because the view keeps what it has shown even after the file is truncated, renamed
// or replaced.
class FollowTest : public PellicorTest {
protected:
    void SetUp() override
    {
        // The file exists but is empty before it is opened, so whatever the view shows later came
        // from following it and not from the first load.
        TempWorld::writeFile(log, {});
        window = open(log);
        ASSERT_TRUE(window);
    }

    // Waits for the whole text, not just its end, so a lost, doubled or swapped line fails. The
    // second comparison prints both texts after a timeout, and the result lets a caller stop with
    // ASSERT_TRUE when its later steps build on this one.
    bool shows(const QString& expected)
    {
        const bool ok = waitFor([&] { return text(window) == expected; });
        EXPECT_EQ(text(window), expected);
        return ok;
    }

    QString log = local("app.log");
    frmTarvik* window = nullptr;
};

// Numbers from 1 and ends lines with a bare LF, as the view holds them whatever the file uses:
// lines(2, "burst ") is "burst 1\nburst 2\n".
QString lines(int count, const QString& prefix)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += prefix + QString::number(i) + QLatin1Char('\n');
    return text;
}

}  // namespace

TEST_F(FollowTest, BurstsPartialLinesAndSplitCharactersAreShownOnceAndWhole)
{
    // Pauses longer than the poll interval between pieces, so that reads
    // end inside a line, inside a character and between CR and LF.
    write(log, {QStringLiteral("append:") + hex("first\r\nsecond\r\npart"), QStringLiteral("sleep:80"),
                QStringLiteral("append:") + hex("ial caf\xC3"), QStringLiteral("sleep:80"),
                QStringLiteral("append:") + hex("\xA9 \xE2\x82"), QStringLiteral("sleep:80"),
                QStringLiteral("append:") + hex("\xAC\r"), QStringLiteral("sleep:80"),
                QStringLiteral("append:") + hex("\nbad \xFF byte\r\n"), QStringLiteral("lines:500:burst ")});
    // The bytes C3 and A9, written apart, must join to U+00E9, and E2 82 with AC to U+20AC. FF
    // occurs in no UTF-8 sequence, so it becomes one U+FFFD without harming the text around it.
    // The CR and LF written apart must give one line end, not two.
    EXPECT_TRUE(shows(QStringLiteral("first\nsecond\npartial caf") + QChar(0xE9) + QStringLiteral(" ") + QChar(0x20AC) +
                      QStringLiteral("\nbad ") + QChar(0xFFFD) + QStringLiteral(" byte\n") + lines(500, QStringLiteral("burst "))));
    // The size is read anew at each try, and the panel is waited for because it may lag behind the
    // text.
    EXPECT_TRUE(waitFor([&] {
        return panel(window, 1).startsWith(QStringLiteral("app.log is ") + modTarvik::sizeText(QFileInfo(log).size()) +
                                           QStringLiteral(" bytes."));
    }));
}

TEST_F(FollowTest, EveryLineOfASteadyWriterIsShownInOrder)
{
    write(log, {QStringLiteral("rate:3000:1500:steady ")});
    EXPECT_TRUE(shows(lines(3000, QStringLiteral("steady "))));
}

TEST_F(FollowTest, ATruncatedFileIsFollowedFromItsStart)
{
    write(log, {QStringLiteral("append:") + hex("one\r\ntwo\r\nthree\r\n")});
    ASSERT_TRUE(shows(QStringLiteral("one\ntwo\nthree\n")));
    // The 17 bytes read so far shrink to the 7 of "after\r\n". The lines already shown stay in the
    // view.
    write(log, {QStringLiteral("truncate:0"), QStringLiteral("append:") + hex("after\r\n")});
    EXPECT_TRUE(shows(QStringLiteral("one\ntwo\nthree\nafter\n")));
    // A second append shows that reading goes on from the new end and not from the old offset of
    // 17.
    write(log, {QStringLiteral("append:") + hex("more\r\n")});
    EXPECT_TRUE(shows(QStringLiteral("one\ntwo\nthree\nafter\nmore\n")));
}

TEST_F(FollowTest, ARotatedFileIsReadToItsEndAndTheNewFileFromItsStart)
{
    write(log, {QStringLiteral("append:") + hex("old\r\n")});
    ASSERT_TRUE(shows(QStringLiteral("old\n")));
    // Nothing separates the last append from the rename, so that line may still be unread when the
    // name vanishes; it must come from the renamed file. For a while no file has the name, then
    // the new one appears and grows.
    write(log, {QStringLiteral("append:") + hex("last of old\r\n"), QStringLiteral("rename:") + log + QStringLiteral(".1"),
                QStringLiteral("sleep:100"), QStringLiteral("create:") + hex("new\r\n"), QStringLiteral("sleep:60"),
                QStringLiteral("append:") + hex("newer\r\n")});
    EXPECT_TRUE(shows(QStringLiteral("old\nlast of old\nnew\nnewer\n")));
    // The time without a file counts as waiting, not as an error that ends the following.
    EXPECT_FALSE(window->pane()->isDisabled());
}

TEST_F(FollowTest, AHalfLineEndsWhereItsFileChangesForTheViewAndTheFilters)
{
    // The recorder as the command of a filter that both the old half line
    // and the new file's first line hold.
    const Recording recording(local(QStringLiteral("record.jsonl")));
    // The pattern " #" is in both "old half TICK #0" and "new first #0", so each is a hit. The
    // span from yesterday to tomorrow keeps the row in force throughout the test.
    window->pane()->filterRows().append(recorderRow(recording, QStringLiteral(" #"), QStringLiteral("%%"),
                                                    QStringLiteral("%%"), QDateTime::currentDateTime().addDays(-1),
                                                    QDateTime::currentDateTime().addDays(1)));
    const QString rotated = log + QStringLiteral(".1");
    const struct {
        const char* why;
        QStringList change;  // the writer's steps after the half line was shown
    } cases[] = {
        {"rotated, the new file there at once",
         {QStringLiteral("rename:") + rotated, QStringLiteral("create:") + hex("new first #0\r\n")}},
        {"truncated", {QStringLiteral("truncate:0"), QStringLiteral("append:") + hex("new first #1\r\n")}},
        {"replaced by a rename over it", {QStringLiteral("replace:") + hex("new first #2\r\n")}},
    };
    // Neither the view nor the recording is cleared between cases, so the expected text and the
    // count of starts both accumulate: 2, 4, then 6 starts.
    QString shown;
    qsizetype started = 0;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.why);
        const QString half = QStringLiteral("old half TICK #%1").arg(i);
        const QString first = QStringLiteral("new first #%1").arg(i);
        // The text has no line end, and the wait makes sure it was read before the file changes
        // beneath it.
        write(log, {QStringLiteral("append:") + hex(half.toUtf8())});
        ASSERT_TRUE(waitFor([&] { return text(window).endsWith(half); }));
        write(log, c.change);
        // The view ends the half line itself, although the file never held a line end there.
        // Otherwise the two would run together as "old half TICK #0new first #0".
        shown += half + QLatin1Char('\n') + first + QLatin1Char('\n');
        EXPECT_TRUE(shows(shown));
        // Each line starts the command once, as the line it is.
        started += 2;
        // Stopping here also protects the step below: with fewer than two records, end() - 2 would
        // lie before the start of the list.
        ASSERT_TRUE(recording.waitFor(started));
        // (The two commands run side by side: their records come in either order.)
        const QList<QStringList> starts = recording.starts();
        QList<QStringList> last(starts.end() - 2, starts.end());
        // "new first" sorts before "old half", which gives the order expected below.
        std::sort(last.begin(), last.end());
        EXPECT_EQ(last, (QList<QStringList>{{first}, {half}}));
        // Only the first case leaves this file; in the others remove() merely returns false.
        QFile::remove(rotated);
    }
    EXPECT_FALSE(window->pane()->isDisabled());
}

TEST_F(FollowTest, AWindowWaitsForAFileThatIsGone)
{
    write(log, {QStringLiteral("append:") + hex("here\r\n")});
    ASSERT_TRUE(shows(QStringLiteral("here\n")));
    QFile::remove(log);
    // The missing state must be seen before the file comes back, or the test would only cover a
    // quick replacement.
    ASSERT_TRUE(waitFor([&] { return panel(window, 2).startsWith(QStringLiteral("Missing: waiting for ")); }));
    // The window has no other cue shown here than its poll, so the timer has to keep running while
    // the file is away.
    EXPECT_TRUE(window->pane()->Poller->isActive());
    write(log, {QStringLiteral("create:") + hex("back\r\n")});
    EXPECT_TRUE(shows(QStringLiteral("here\nback\n")));
    EXPECT_TRUE(panel(window, 2).startsWith(QStringLiteral("Last Modified: ")));
}

TEST_F(FollowTest, AReplacedFileIsFollowedFromItsStart)
{
    write(log, {QStringLiteral("append:") + hex("before\r\n")});
    ASSERT_TRUE(shows(QStringLiteral("before\n")));
    // The new file is longer than the old one, 10 bytes against 8, so its size alone would look
    // like growth by 2 bytes. The name is never absent either.
    write(log, {QStringLiteral("replace:") + hex("replaced\r\n"), QStringLiteral("sleep:60"),
                QStringLiteral("append:") + hex("grows\r\n")});
    EXPECT_TRUE(shows(QStringLiteral("before\nreplaced\ngrows\n")));
}

TEST_F(FollowTest, ADisabledWindowShowsNoLaterGrowth)
{
    write(log, {QStringLiteral("append:") + hex("seen\r\n")});
    ASSERT_TRUE(shows(QStringLiteral("seen\n")));
    QFile::remove(log);
    const QString fifo = log;
    // A FIFO under the log's name is something that exists but cannot be followed. mkfifo() fails
    // if the name is taken, hence the removal first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Queued after the FIFO is made but before events run again, so the answer is ready when the
    // next poll raises the box.
    dialogs.message(QStringLiteral("Can't read from app.log error: 22"));
    ASSERT_TRUE(waitFor([&] { return window->pane()->isDisabled(); }));
    QFile::remove(fifo);
    // An ordinary file is back under the name, yet a disabled window must not take it up again.
    write(log, {QStringLiteral("create:") + hex("unseen\r\n")});
    // That nothing happens cannot be waited for as a condition, so several poll intervals are
    // allowed to pass.
    QTest::qWait(5 * Poll);
    EXPECT_EQ(text(window), QStringLiteral("seen\n"));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" (DISABLED)")));
}

TEST_F(FollowTest, TheViewKeepsTheLastWholeLinesWithinItsLimit)
{
    EnvGuard env;
    // Set before big.log is opened; the window from SetUp plays no part here.
    env.set("PELLICOR_TEXT_LIMIT", "1024");
    // 100 lines of 11 bytes ("line 0001\r\n"): the last 1024 bytes, from the first whole line there.
    QByteArray content;
    for (int i = 1; i <= 100; ++i)
        content += "line " + QByteArray::number(i).rightJustified(4, '0') + "\r\n";
    TempWorld::writeFile(local("big.log"), content);
    frmTarvik* whole = open(local("big.log"), false);
    const QString expected = QString::fromLatin1(content.mid(content.indexOf('\n', content.size() - 1024) + 1))
                                 .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(text(whole), expected);
    EXPECT_TRUE(expected.startsWith(QStringLiteral("line 0008\n")));
    EXPECT_LE(whole->pane()->lstLog->textLength(), 1024);

    // Growing, it drops its oldest whole lines.
    write(local("big.log"), {QStringLiteral("lines:30:added ")});
    // The 30 lines add 261 characters to the 930 held, 1191 in all, so at least 17 old lines have
    // to go.
    const QString added = lines(30, QStringLiteral("added "));
    ASSERT_TRUE(waitFor([&] { return text(whole).endsWith(added); }));
    EXPECT_LE(whole->pane()->lstLog->textLength(), 1024);
    EXPECT_TRUE(text(whole).startsWith(QStringLiteral("line ")));
    // Being the tail of the full text proves that lines were dropped at the front only, with none
    // missing in between.
    EXPECT_TRUE((expected + added).endsWith(text(whole)));
}

TEST_F(FollowTest, TheLimitCountsTheBytesOfTheTextHeldWhateverItsCharacters)
{
    EnvGuard env;
    env.set("PELLICOR_TEXT_LIMIT", "1024");
    // Lines of 19 characters and 35 bytes in the view (eight euro signs of
    // three bytes each), 36 in the file (CR LF).
    QByteArray content;
    for (int i = 1; i <= 100; ++i)
        content += "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
                   " line " + QByteArray::number(i).rightJustified(4, '0') + "\r\n";
    TempWorld::writeFile(local("euro.log"), content);
    frmTarvik* full = open(local("euro.log"), false);
    ASSERT_TRUE(full);
    const QString euros(8, QChar(0x20AC));
    // Round 0 checks the text as first loaded, round 1 the same limits after the file has grown by
    // 50 lines.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QString last = euros + (round == 0 ? QStringLiteral(" line 0100\n") : QStringLiteral(" line 0150\n"));
        ASSERT_TRUE(waitFor([&] { return text(full).endsWith(last); }));
        // Whole lines, about as many as fit in the limit's bytes.
        const QString held = text(full);
        // A limit counted in characters would let 53 lines of 19 stay, which are 1855 bytes.
        EXPECT_LE(held.toUtf8().size(), 1024);
        // The lower bound is 954 bytes, so 28 or 29 lines of 35 bytes pass, while a view that
        // drops far too much fails.
        EXPECT_GT(held.toUtf8().size(), 1024 - 2 * 35);
        // All eight signs at the front show that the cut fell neither inside a line nor inside a
        // three-byte character.
        EXPECT_TRUE(held.startsWith(euros + QStringLiteral(" line ")));
        if (round == 0) {
            QByteArray more;
            // The first space follows the eight euro signs, so left() yields just their 24 bytes.
            for (int i = 101; i <= 150; ++i)
                more += content.left(content.indexOf(' ')) + " line " + QByteArray::number(i).rightJustified(4, '0') + "\r\n";
            write(local("euro.log"), {QStringLiteral("append:") + hex(more)});
        }
    }
}

TEST_F(FollowTest, AFullViewDropsAndAddsLinesInOneChangeOfItsText)
{
    EnvGuard env;
    env.set("PELLICOR_TEXT_LIMIT", "1024");
    QByteArray content;
    // 100 lines of 10 bytes make 1000, just under the limit: everything is loaded, and the first
    // addition already forces lines out.
    for (int i = 1; i <= 100; ++i)
        content += "line " + QByteArray::number(i).rightJustified(4, '0') + "\n";
    TempWorld::writeFile(local("full.log"), content);
    frmTarvik* full = open(local("full.log"), false);
    ASSERT_TRUE(full);
    ASSERT_TRUE(waitFor([&] { return text(full).endsWith(QStringLiteral("line 0100\n")); }));

    // Each addition to the full view reaches its text as one change that
    // removes the oldest lines and adds the new ones, never as a removal of
    // its own: the text is reorganised at most once per addition.
    int changes = 0;
    int removalsAlone = 0;
    // Connected after the load has finished, so only the additions below are counted.
    QObject::connect(full->pane()->lstLog, &platform::ui::LogView::contentsChange, full,
                     [&](qint64 removed, qint64 added) {
                         ++changes;
                         if (removed > 0 && added == 0)
                             ++removalsAlone;
                     });
    for (int round = 1; round <= 3; ++round) {
        const QString prefix = QStringLiteral("round %1 ").arg(round);
        write(local("full.log"), {QStringLiteral("lines:20:") + prefix});
        // Waiting for each round before the next is written keeps the additions apart.
        ASSERT_TRUE(waitFor([&] { return text(full).endsWith(lines(20, prefix)); }));
    }
    // Without a single signal the count of removals would be 0 as well and prove nothing.
    EXPECT_GT(changes, 0);
    EXPECT_EQ(removalsAlone, 0);
    EXPECT_LE(full->pane()->lstLog->textLength(), 1024);
    // The three rounds add 633 characters, which leaves room for some of the old lines; the first
    // must still be whole.
    EXPECT_TRUE(text(full).startsWith(QStringLiteral("line ")));
}
