/*
 * Reports events and reads them back from the log file that TempWorld provides, checking the line
 * format, appending, the source name and the case without a file. An entry is one line of four
 * tab-separated fields: time, source, type number and escaped text. The source set by setSource()
 * lasts beyond a single report, so the fixture resets it after each test.
 */
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "envguard.h"
#include "platform/core/eventlog.h"

using platform::eventlog::EventType;
namespace eventlog = platform::eventlog;

namespace {

class EventLogTest : public ::testing::Test {
protected:
    void TearDown() override { eventlog::setSource({}); }
    TempWorld world_;
};

}  // namespace

TEST_F(EventLogTest, EachEntryIsOneLineWithTimeProgramTypeAndEscapedText)
{
    eventlog::setSource("Pellicor");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    eventlog::report(EventType::Error, "Copy failed");
    // Covers backslashes, a CR LF pair, a lone LF and a backslash at the very end. Each of these
    // characters becomes a two-character escape, which keeps the entry on one line.
    eventlog::report(EventType::Warning, "C:\\Logs\\run.log:\r\nline two\nend\\");
    eventlog::report(EventType::Information, QString::fromUtf8("Caf\xC3\xA9 ready"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QStringList lines = world_.eventLogLines();
    ASSERT_EQ(lines.size(), 3);
    const struct {
        const char* type;
        QString text;
    } expected[] = {
        {"1", "Copy failed"},
        {"2", "C:\\\\Logs\\\\run.log:\\r\\nline two\\nend\\\\"},
        {"4", QString::fromUtf8("Caf\xC3\xA9 ready")},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const QStringList fields = lines[i].split('\t');
        // The checks below index up to fields[3], so a wrong count has to stop the test here.
        ASSERT_EQ(fields.size(), 4);
        EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(fields[0]).hasMatch());
        const QDateTime time = QDateTime::fromString(fields[0], "yyyy-MM-dd'T'HH:mm:ss");
        // Entries carry whole seconds, so the milliseconds of the lower bound are cut off too:
        // 10:00:04.700 is compared as 10:00:04.000.
        EXPECT_GE(time, before.addMSecs(-before.time().msec()));
        EXPECT_LE(time, after);
        EXPECT_EQ(fields[1], "Pellicor");
        EXPECT_EQ(fields[2], expected[i].type);
        EXPECT_EQ(fields[3], expected[i].text);
    }
    // Lines end with LF alone, and the file holds nothing else.
    EXPECT_EQ(TempWorld::readFile(world_.eventLog()).count('\n'), 3);
    EXPECT_FALSE(TempWorld::readFile(world_.eventLog()).contains('\r'));
}

TEST_F(EventLogTest, EntriesAreAppendedToWhatTheFileHolds)
{
    // The earlier text ends with LF, so the new entry starts on a line of its own.
    TempWorld::writeFile(world_.eventLog(), "earlier entry\n");
    eventlog::report(EventType::Information, "next");
    const QStringList lines = world_.eventLogLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "earlier entry");
    EXPECT_TRUE(lines[1].endsWith("\t4\tnext"));
}

TEST_F(EventLogTest, TheSourceDefaultsToTheApplicationName)
{
    // No source has been set in this test, so this relies on the reset in TearDown().
    eventlog::report(EventType::Warning, "default");
    eventlog::setSource("wincmd");
    eventlog::report(EventType::Warning, "named");
    // An empty source brings the application name back instead of leaving the field blank.
    eventlog::setSource({});
    eventlog::report(EventType::Warning, "default again");

    const QStringList lines = world_.eventLogLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].section('\t', 1, 1), QCoreApplication::applicationName());
    EXPECT_EQ(lines[1].section('\t', 1, 1), "wincmd");
    EXPECT_EQ(lines[2].section('\t', 1, 1), QCoreApplication::applicationName());
}

TEST_F(EventLogTest, NoFileIsWrittenWhenNoneIsSet)
{
    // Local to the test body, so the previous value is back before TearDown() and the destructor
    // of world_ run.
    EnvGuard env;
    env.set("QUORVANE_EVENTLOG", "");
    eventlog::report(EventType::Error, "only to syslog");
    EXPECT_FALSE(QFileInfo::exists(world_.eventLog()));
}
