// The unattended run: Quorvane started as a process with a configuration file.
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include "common/programrun.h"
#include "common/tempworld.h"
#include "platform/core/net.h"
#include "platform/core/paths.h"
#include "quorvane/copyplan/core/configfile.h"

namespace {

class UnattendedTest : public ::testing::Test {
protected:
    UnattendedTest()
    {
        world.addDomain(QStringLiteral("CORP"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("ATLAS"), QStringLiteral("address=127.0.0.2\n"));
    }

    // Runs quorvane with the arguments, without a display; its exit status.
    int run(const QStringList& arguments)
    {
        const ProgramRun result = runQuorvane(arguments, world.root());
        output = result.errors;
        return result.status;
    }
    // The event log's entries as "type|text".
    QStringList events() const { return eventEntries(world.eventLogLines()); }
    QString plan(const QString& name, const QByteArray& text) const
    {
        TempWorld::writeFile(world.root() + "/" + name, text);
        return world.root() + "/" + name;
    }

    TempWorld world;
    QByteArray output;
};

const QByteArray goodPlan = "<NODE name=\"\\\\atlas\">\r\n\t<DESTINATION path=\"\\C$\\x\\\">\r\n"
                            "\t\t<SOURCE>Z:\\etc\\hostname</SOURCE>\r\n\t</DESTINATION>\r\n</NODE>\r\n";

TEST_F(UnattendedTest, APlanThatLoadsEndsWithoutAWindowAndWithStatusZero)
{
    const QString path = plan("my plan.xml", goodPlan);
    // Quoted or not, with blanks, absolute or relative to the current folder.
    EXPECT_EQ(run({path}), copyplan::RunCompleted) << output.toStdString();
    EXPECT_EQ(run({"\"" + path + "\""}), copyplan::RunCompleted);
    EXPECT_EQ(run({"my", "plan.xml"}), copyplan::RunCompleted);
    EXPECT_EQ(run({platform::paths::toWindows(path).path}), copyplan::RunCompleted);
    for (const QString& entry : events())
        EXPECT_FALSE(entry.startsWith("1|")) << entry.toStdString();
}

TEST_F(UnattendedTest, ARunThatGoesWellPrintsNothingOnStandardError)
{
    EXPECT_EQ(run({plan("plan.xml", goodPlan)}), copyplan::RunCompleted);
    EXPECT_EQ(output, QByteArray());
    EXPECT_FALSE(events().isEmpty());
}

TEST_F(UnattendedTest, AnEventLogThatCantBeWrittenIsSaidOnStandardErrorAndFailsTheRun)
{
    const QString fifo = world.root() + "/fifo.log";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* why;
        QString log;
        const char* reason;
    } cases[] = {
        {"a folder that does not exist", world.root() + "/missing/events.log", "No such file or directory"},
        {"a FIFO, which is never opened", fifo, "not a regular file"},
    };
    const QString path = plan("plan.xml", goodPlan);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        qputenv("QUORVANE_EVENTLOG", QFile::encodeName(c.log));
        EXPECT_EQ(run({path}), copyplan::RunFailed);
        const QString said = QString::fromLocal8Bit(output);
        EXPECT_TRUE(said.startsWith("Quorvane: Can't write the event log " + c.log + ": ")) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << said.toStdString();
    }
}

TEST_F(UnattendedTest, AMissingFileOrAFolderIsAnErrorEntry)
{
    const QString missing = world.root() + "/missing.xml";
    EXPECT_EQ(run({missing}), copyplan::ConfigurationMissing);
    EXPECT_EQ(run({world.root()}), copyplan::ConfigurationMissing);
    EXPECT_EQ(events(), (QStringList{"1|\\r\\n\\r\\n" + missing + " Does not exist.",
                                     "1|\\r\\n\\r\\n" + world.root() + " Does not exist."}));
}

TEST_F(UnattendedTest, AFileThatCantBeParsedIsAnErrorEntry)
{
    struct Case {
        const char* why;
        QByteArray text;
        const char* entry;
    };
    const Case cases[] = {
        {"a comment inside a destination", "<NODE name=\"\\\\ATLAS\">\n<DESTINATION path=\"\\C$\\\">\n<!-- x -->\n",
         "1|\\r\\nCan't parse configuration:\\r\\n%p\\r\\nExpected: </DESTINATION> or <SOURCE> tag\\r\\nGot: <!-- x "
         "-->\\r\\n"},
        {"a name that is no node name", "<NODE name=\"\\\\AT LAS\">\n",
         "1|Not a valid node name: \\\\\\\\AT LAS\\r\\nCan't parse configuration:\\r\\n%p\\r\\n<NODE "
         "name=\"\\\\\\\\AT LAS\">"},
        {"a source written as a Linux path",
         "<NODE name=\"\\\\ATLAS\">\n<DESTINATION path=\"\\C$\\\">\n<SOURCE>/home/ann/a.txt</SOURCE>\n",
         "1|/home/ann/a.txt: not a full path (it needs C:\\\\, Z:\\\\ or \\\\\\\\NODE\\\\SHARE)\\r\\nCan't parse "
         "configuration:\\r\\n%p\\r\\n<SOURCE>/home/ann/a.txt</SOURCE>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QFile::remove(world.eventLog());
        const QString path = plan("bad.xml", c.text);
        EXPECT_EQ(run({path}), copyplan::ConfigurationInvalid);
        const QString windows = platform::paths::toWindows(path).path.replace("\\", "\\\\");
        EXPECT_EQ(events(), QStringList{QString::fromUtf8(c.entry).replace("%p", windows)});
    }
}

}  // namespace
