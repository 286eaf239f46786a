// The unattended run: Quorvane started as a process with a configuration file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "common/programrun.h"
#include "common/tempworld.h"
#include "platform/core/net.h"
#include "platform/core/paths.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/copyplan/core/copyplan.h"

namespace {

// Starts the real program with a plan file as its argument and judges it from outside: by exit
// status, standard error, event log and the files that arrive in the network folder. Each test
// gets its own TempWorld with one domain, CORP, and one node, ATLAS. plan() writes a configuration
// file into that world, run() starts the program and keeps its standard error in output, and
// events() reads the log back as "type|text", where 1 is an error and 2 a warning. Loops over
// several cases remove the event log between runs when they check one run's entries.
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
    // Writes the text under the world's root and returns the absolute path, so a test can pass the
    // path or just the name.
    QString plan(const QString& name, const QByteArray& text) const
    {
        TempWorld::writeFile(world.root() + "/" + name, text);
        return world.root() + "/" + name;
    }

    TempWorld world;
    // Holds the last run's standard error only; the next run() overwrites it.
    QByteArray output;
};

// A text as the event log file writes it: a backslash doubled, CR and LF escaped.
QString logged(QString text)
{
    // Backslashes are doubled first. Done last, that step would also double the ones just added
    // for CR and LF, turning a CR into two backslashes and an r instead of one.
    return text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n");
}

const QByteArray goodPlan = "<NODE name=\"\\\\atlas\">\r\n\t<DESTINATION path=\"\\C$\\x\\\">\r\n"
                            "\t\t<SOURCE>Z:\\etc\\hostname</SOURCE>\r\n\t</DESTINATION>\r\n</NODE>\r\n";

TEST_F(UnattendedTest, APlanThatLoadsEndsWithoutAWindowAndWithStatusZero)
{
    const QString path = plan("my plan.xml", goodPlan);
    // Quoted or not, with blanks, absolute or relative to the current folder.
    EXPECT_EQ(run({path}), copyplan::RunCompleted) << output.toStdString();
    // The quotes are part of the argument itself, so the program has to strip them.
    EXPECT_EQ(run({"\"" + path + "\""}), copyplan::RunCompleted);
    // A path with a blank that was split into two arguments has to be joined again, and is then
    // looked up in the current folder.
    EXPECT_EQ(run({"my", "plan.xml"}), copyplan::RunCompleted);
    EXPECT_EQ(run({platform::paths::toWindows(path).path}), copyplan::RunCompleted);
    // Success means that none of the four runs left an error entry; other types of entry are
    // allowed.
    for (const QString& entry : events())
        EXPECT_FALSE(entry.startsWith("1|")) << entry.toStdString();
}

TEST_F(UnattendedTest, ARunThatGoesWellPrintsNothingOnStandardError)
{
    EXPECT_EQ(run({plan("plan.xml", goodPlan)}), copyplan::RunCompleted);
    EXPECT_EQ(output, QByteArray());
    // The run did write entries, so the empty standard error is not just a sign that nothing was
    // reported at all.
    EXPECT_FALSE(events().isEmpty());
}

// The plan itself is good, so the failing status can only come from the log. A run whose entries
// would be lost must not count as completed.
TEST_F(UnattendedTest, AnEventLogThatCantBeWrittenIsSaidOnStandardErrorAndFailsTheRun)
{
    const QString fifo = world.root() + "/fifo.log";
    // Opening a FIFO for writing normally blocks until a reader comes, and no reader ever comes
    // here; the program has to reject it by its file type.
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

// A run that fails says so in one line on standard error: its exit status,
// what failed (its first error entry, on one line) and where its entries went.
TEST_F(UnattendedTest, ARunThatFailsSaysInOneLineWhatFailedAndWhereItsEntriesWent)
{
    // The failure texts are log entries with their line breaks turned into blanks: "Not a valid
    // node name: \\AT LAS", CR LF, "Can't parse configuration:" becomes one line with a blank
    // between the two parts.
    const struct {
        const char* why;
        QString given;
        int status;
        QString failure;
    } cases[] = {
        {"a plan that does not exist", "missing.xml", copyplan::ConfigurationMissing, "missing.xml Does not exist."},
        {"a plan that can't be parsed", plan("bad.xml", "<NODE name=\"\\\\AT LAS\">\n"),
         copyplan::ConfigurationInvalid, "Not a valid node name: \\\\AT LAS Can't parse configuration: "},
        {"a source that is not there",
         plan("gone.xml", "<NODE name=\"\\\\atlas\">\r\n\t<DESTINATION path=\"\\C$\\x\\\">\r\n"
                          "\t\t<SOURCE>Z:\\nowhere\\gone.txt</SOURCE>\r\n\t</DESTINATION>\r\n</NODE>\r\n"),
         copyplan::RunFailed,
         "Can't Copy gone.txt To: \\\\ATLAS\\C$\\x\\gone.txt The system cannot find the file specified."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The message names the first error entry, so each case starts with an empty log.
        QFile::remove(world.eventLog());
        EXPECT_EQ(run({c.given}), c.status);
        const QString said = QString::fromLocal8Bit(output);
        EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
        const QString lead = QStringLiteral("Quorvane: the unattended run failed (exit status %1): ").arg(c.status);
        EXPECT_TRUE(said.startsWith(lead)) << said.toStdString();
        // The search starts after the lead, so the failure has to stand behind the exit status.
        EXPECT_TRUE(said.mid(lead.size()).contains(c.failure)) << said.toStdString();
        EXPECT_TRUE(said.endsWith(" Its entries went to the system log (syslog, as Quorvane) and " + world.eventLog() +
                                  ".\n"))
            << said.toStdString();
    }
}

// ./run PLAN, started by its path from the folder that holds PLAN: the plan
// is taken from the caller's folder, and one that is not there is named on
// standard error.
TEST_F(UnattendedTest, TheRunScriptTakesAPlanRelativeToTheCallersFolder)
{
    // Another checkout, already built: its run script, with the steps that
    // install and build standing in as done, and the program of this build.
    const QString checkout = world.root() + "/clone";
    const QString standIns = world.root() + "/stand-ins";
    const QString script = QDir(TempWorld::examples() + "/..").absoluteFilePath("run");
    ASSERT_TRUE(QDir().mkpath(checkout + "/build/release/bin"));
    ASSERT_TRUE(QFile::copy(script, checkout + "/run"));
    TempWorld::writeFile(checkout + "/tools/install-deps", "#!/bin/sh\nexit 0\n");
    TempWorld::writeFile(standIns + "/cmake", "#!/bin/sh\nexit 0\n");
    for (const QString& program : {checkout + "/run", checkout + "/tools/install-deps", standIns + "/cmake"})
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The program built with this test, from the test's own folder, is linked at the place where
    // the script expects a finished release build.
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationDirPath() + "/quorvane", checkout + "/build/release/bin/quorvane"));
    const QString work = world.root() + "/work";
    TempWorld::writeFile(work + "/deploy.xml", goodPlan);

    const auto runScript = [&](const QString& argument, QByteArray* errors) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With these variables gone the program can't reach a display, so the run has to manage
        // without one.
        for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
            environment.remove(QString::fromLatin1(display));
        environment.insert("PATH", standIns + ":" + environment.value("PATH"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work);
        // work and clone are neighbours under the world's root, so the script is reached by a
        // relative path from the folder that holds the plan. If it changed folder without keeping
        // the caller's, deploy.xml would not be found.
        process.start("/bin/sh", {"-c", "../clone/run " + argument});
        EXPECT_TRUE(process.waitForFinished(60000));
        *errors = process.readAllStandardError();
        // A crash becomes -1, so that it can't be taken for one of the program's own exit codes.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QByteArray errors;
    EXPECT_EQ(runScript("deploy.xml", &errors), copyplan::RunCompleted) << errors.toStdString();
    EXPECT_EQ(errors, QByteArray());
    EXPECT_EQ(TempWorld::readFile(world.network() + "/CORP/ATLAS/C$/x/hostname"), TempWorld::readFile("/etc/hostname"));

    EXPECT_EQ(runScript("missing.xml", &errors), copyplan::ConfigurationMissing);
    EXPECT_TRUE(errors.startsWith("Quorvane: the unattended run failed (exit status 2): missing.xml Does not exist."))
        << errors.toStdString();
}

TEST_F(UnattendedTest, AMissingFileOrAFolderIsAnErrorEntry)
{
    const QString missing = world.root() + "/missing.xml";
    EXPECT_EQ(run({missing}), copyplan::ConfigurationMissing);
    EXPECT_EQ(run({world.root()}), copyplan::ConfigurationMissing);
    // Both runs write to the same log, so one entry from each is expected, in the order of the
    // runs. A folder counts as missing because it is no file to load.
    EXPECT_EQ(events(), (QStringList{"1|\\r\\n\\r\\n" + missing + " Does not exist.",
                                     "1|\\r\\n\\r\\n" + world.root() + " Does not exist."}));
}

TEST_F(UnattendedTest, AFileThatCantBeParsedIsAnErrorEntry)
{
    // entry is the whole entry as the log stores it, escapes included; %p stands for the plan's
    // path.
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
        // The log doubles backslashes, so the path is doubled as well before it replaces %p.
        const QString windows = platform::paths::toWindows(path).path.replace("\\", "\\\\");
        // Comparing with a list of one entry also shows that parsing stops at the first bad line.
        EXPECT_EQ(events(), QStringList{QString::fromUtf8(c.entry).replace("%p", windows)});
    }
}

// The files exist, so "Does not exist" would mislead: the entry has to give the reason why the
// path can't be mapped. The status is nevertheless that of a missing configuration.
TEST_F(UnattendedTest, APlanFileWhosePathHasNoPlaceHereIsRefusedWithTheMappingsReason)
{
    QDir().mkpath(world.root() + "/a:b");
    const QString colonLocal = world.root() + "/a:b/plan.xml";
    // Put together by hand from the root's Windows form, since the part with the colon has no
    // mapping of its own.
    const QString colonWindows = platform::paths::toWindows(world.root()).path + "\\a:b\\plan.xml";
    struct Case {
        const char* why;
        QString file;  // the file written (it exists)
        QString given;  // the argument
        const char* reason;  // a part of the reason
    };
    const Case cases[] = {
        {"a device name, relative", world.root() + "/com2.xml", "com2.xml", "device name"},
        {"a device name, absolute", world.root() + "/nul.xml", world.root() + "/nul.xml", "device name"},
        {"a folder whose name holds a colon", colonLocal, colonLocal, "':'"},
        {"the same in its Windows form", colonLocal, colonWindows, "':'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempWorld::writeFile(c.file, goodPlan);
        QFile::remove(world.eventLog());
        EXPECT_EQ(run({c.given}), copyplan::ConfigurationMissing);
        const QStringList entries = events();
        ASSERT_EQ(entries.size(), 1) << entries.join('\n').toStdString();
        // The entry repeats the argument just as it was given, relative or in Windows form, not
        // the path it was resolved to.
        const QString lead = "1|" + logged("\r\n\r\nCan't open " + c.given + "\r\n");
        EXPECT_TRUE(entries[0].startsWith(lead)) << entries[0].toStdString();
        EXPECT_TRUE(entries[0].mid(lead.size()).contains(QLatin1String(c.reason))) << entries[0].toStdString();
        EXPECT_FALSE(entries[0].contains("Does not exist")) << entries[0].toStdString();
    }
}

TEST_F(UnattendedTest, AFileThatIsNotAWholePlanIsRefusedAtItsLoad)
{
    const QString share = world.network() + "/CORP/ATLAS/C$";
    // An older file at the copy's target shows whether a refused plan has copied anything all the
    // same.
    TempWorld::writeFile(share + "/x/hostname", "old");
    copyplan::CopyPlan saved;
    saved.addNode("\\\\ATLAS");
    saved.addSource("\\\\ATLAS", "\\C$\\x\\", "Z:\\etc\\hostname");
    // The first option is the one for backups. It stands near the end of the saved text, so a file
    // cut short can lose it while its nodes still read well.
    const QByteArray whole = copyplan::writeConfiguration(saved, 0xFFFFFF, copyplan::RunOptions{true, false, false}, {});
    QByteArray random(600, '\0');
    // A fixed formula gives the same bytes in each run, all between 0 and 250: byte 0 is 13, and
    // byte 1 is (7919 + 13) % 251 = 151.
    for (int i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 7919 + 13) % 251);
    struct Case {
        const char* why;
        QByteArray text;
        QString entry;  // the entry's text, or its beginning
    };
    const QString cant = "Can't parse configuration:\r\n%p\r\n";
    const Case cases[] = {
        {"an empty file", "", "The file is empty.\r\n" + cant},
        {"a host name file", "atlas\n",
         "The file holds no line of a configuration (no NODE, DESTINATION, SOURCE or OPTIONS element).\r\n" + cant +
             "atlas"},
        {"random bytes", random, "The file holds no line of a configuration"},
        {"a node never ended", goodPlan.left(goodPlan.indexOf("</NODE>")),
         "The file ends inside the NODE element begun on line 1 (no </NODE> line follows): it may have been cut "
         "short.\r\n" +
             cant + "<NODE name=\"\\\\atlas\">"},
        {"a destination never ended", goodPlan.left(goodPlan.indexOf("\t</DESTINATION>")),
         "The file ends inside the DESTINATION element begun on line 2"},
        // It would have lost "create backups" and overwritten x\hostname without one.
        {"a saved plan cut before its options", whole.left(whole.indexOf("\t<OPTIONS>")),
         "The file ends inside the root element begun on line 6 (no </Quorvane> line follows): it may have been "
         "cut short.\r\n" +
             cant + "<Quorvane version=\"\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QFile::remove(world.eventLog());
        const QString path = plan("cut.xml", c.text);
        EXPECT_EQ(run({path}), copyplan::ConfigurationInvalid);
        const QStringList entries = events();
        ASSERT_EQ(entries.size(), 1) << entries.join('\n').toStdString();
        // The path is filled in before logged() escapes the text, so its backslashes are doubled
        // along with the rest.
        const QString expected = "1|" + logged(QString(c.entry).replace("%p", platform::paths::toWindows(path).path));
        EXPECT_TRUE(entries[0].startsWith(expected)) << entries[0].toStdString();
    }
    // Checked once after all the cases: none of them overwrote the target, and none left a backup
    // beside it.
    EXPECT_EQ(TempWorld::readFile(share + "/x/hostname"), "old");
    EXPECT_TRUE(QDir(share + "/x").entryList({"hostname.*"}, QDir::Files).isEmpty());

    // The whole saved plan runs, and keeps the old file as its backup.
    QFile::remove(world.eventLog());
    EXPECT_EQ(run({plan("whole.xml", whole)}), copyplan::RunCompleted) << output.toStdString();
    // Exactly one hostname.* file shows that the backup option was read from the whole plan and
    // acted on.
    EXPECT_EQ(QDir(share + "/x").entryList({"hostname.*"}, QDir::Files).size(), 1);
}

TEST_F(UnattendedTest, EveryFileAFolderExpansionLeavesOutIsAWarningAndTheRunIsNotWhole)
{
    const QString web = world.root() + "/web";
    // The warnings give this Windows form where one exists, and the Linux path for names that have
    // none.
    const QString webWin = platform::paths::toWindows(web).path;
    const QStringList good{"a.txt", "b c.txt", "sub/c.txt", "caf\u00e9.txt"};
    for (const QString& name : good)
        TempWorld::writeFile(web + "/" + name, name.toUtf8());
    // Regular files whose names have no Windows form.
    const QStringList unnamed{"back\\slash.txt", "line\nbreak.txt", "co:lon.txt", "st*r.txt", "nul.txt"};
    for (const QString& name : unnamed)
        TempWorld::writeFile(web + "/" + name, "x");
    // A Latin-1 name, which no text names: the temporary folder can't remove it by itself.
    const QByteArray latin1 = QFile::encodeName(web) + "/B\xfcro.txt";
    // The file is made with the raw bytes through open(), because the lone byte FC is not valid
    // UTF-8 and a QString would not bring it back unchanged.
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Unlinks the file when the test ends, also when an assertion returns early. latin1 is
    // declared before it and so outlives it, and the fixture's world is torn down only afterwards.
    const std::unique_ptr<const char, void (*)(const char*)> removal(latin1.constData(),
                                                                    [](const char* name) { ::unlink(name); });
    ASSERT_EQ(mkfifo(QFile::encodeName(web + "/pipe").constData(), 0600), 0);
    // The link leads to the folder that holds web, and the next one from sub back to web itself;
    // following either would expand the same files again without end.
    ASSERT_TRUE(QFile::link(world.root(), web + "/up"));
    ASSERT_TRUE(QFile::link(web, web + "/sub/back"));

    // The destination has no SOURCE and names the folder itself, which makes the program expand it
    // into the files it holds.
    const QString path = plan("web.xml", "<NODE name=\"\\\\ATLAS\">\r\n\t<DESTINATION path=\"" + webWin.toUtf8() +
                                             "\">\r\n\t</DESTINATION>\r\n</NODE>\r\n");
    // Leaving files out yields warnings only, yet the run must not report success, since the
    // folder did not arrive whole.
    EXPECT_EQ(run({path}), copyplan::RunFailed) << output.toStdString();

    // What could be copied was copied.
    const QString copies = world.network() + "/CORP/ATLAS/C$" + web;
    for (const QString& name : good)
        EXPECT_EQ(TempWorld::readFile(copies + "/" + name), name.toUtf8()) << name.toStdString();

    QStringList warnings;
    for (const QString& entry : events()) {
        EXPECT_FALSE(entry.startsWith("1|")) << entry.toStdString();
        if (entry.startsWith("2|"))
            warnings << entry;
    }
    QStringList expected;
    for (const QString& name : unnamed)
        expected << "2|" + logged("Not added: " + web + "/" + name + ": the name \"" + name + "\" ");
    // U+FFFD is the replacement character that stands for the undecodable byte in the logged name.
    expected << "2|" + logged("Not added, a name that is not UTF-8 has no Windows form: " + webWin + "\\B\ufffdro.txt");
    expected << "2|" + logged("Not added, not a regular file: " + webWin + "\\pipe");
    expected << "2|" + logged("Not expanded, a link to a folder outside the expanded folder: " + webWin + "\\up");
    expected << "2|" + logged("Not expanded, a link to a folder above it: " + webWin + "\\sub\\back");
    // Five names without a Windows form and four other cases make nine warnings. Equal numbers,
    // with exactly one match for each beginning, leave no room for an unexpected or repeated one;
    // their order is not checked.
    EXPECT_EQ(warnings.size(), expected.size()) << warnings.join('\n').toStdString();
    for (const QString& start : expected) {
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(), [&](const QString& w) { return w.startsWith(start); }),
                  1)
            << start.toStdString() << "\n" << warnings.join('\n').toStdString();
    }
}

}  // namespace
