/*
 * Pins down how a list of arguments is split into a help request, a poll interval, rejected
 * settings and one path, and which paths count as configuration files. Each test walks a table of
 * cases, calls the parser or the path check on each row and compares the whole result, so a row
 * also shows which fields must keep their defaults. No state passes from one row to the next.
 */
#include <gtest/gtest.h>

#include "common/qtprint.h"

#include "pellicor/viewer/core/commandline.h"

using namespace pellicor::viewer;

TEST(CommandLine, ArgumentsAreReadAsHelpSettingsAndOnePath)
{
    // Where a row names no valid interval it expects 750, the default. A value counts when it lies
    // from 1 to 65535 after rounding: 250.6 gives 251, while 0 and 65536 are rejected.
    const struct {
        const char* why;
        QStringList arguments;
        bool help;
        int interval;
        QStringList rejected;
        QString path;
    } cases[] = {
        {"nothing", {}, false, 750, {}, {}},
        // Help is a whole argument only, in any case.
        {"help words", {"help"}, true, 750, {}, {}},
        {"help switch", {"/Help"}, true, 750, {}, {}},
        {"question", {"/?"}, true, 750, {}, {}},
        {"question mark", {"?"}, true, 750, {}, {}},
        {"a file named like help opens", {"C:\\Helpdesk\\help.log"}, false, 750, {}, "C:\\Helpdesk\\help.log"},
        {"a path holding a question mark", {"/tmp/what?.log"}, false, 750, {}, "/tmp/what?.log"},
        // Settings: any case, anywhere, several in one argument; the last valid counts.
        {"lower case", {"/poll=250"}, false, 250, {}, {}},
        {"the last counts", {"/POLL=250;/POLL=500"}, false, 500, {}, {}},
        {"blanks around", {"/POLL = 1000"}, false, 1000, {}, {}},
        {"a trailing separator", {"/POLL=300;"}, false, 300, {}, {}},
        {"a fraction is rounded", {"/POLL=250.6"}, false, 251, {}, {}},
        {"the range's ends", {"/POLL=1", "/POLL=65535"}, false, 65535, {}, {}},
        // A value that is no interval keeps the one before and is reported.
        {"not a number", {"/POLL=abc"}, false, 750, {"/POLL=abc"}, {}},
        {"empty", {"/POLL="}, false, 750, {"/POLL="}, {}},
        {"zero", {"/POLL=0"}, false, 750, {"/POLL=0"}, {}},
        {"too large", {"/POLL=65536"}, false, 750, {"/POLL=65536"}, {}},
        {"negative", {"/POLL=-5"}, false, 750, {"/POLL=-5"}, {}},
        {"no value", {"/POLL"}, false, 750, {"/POLL"}, {}},
        {"an earlier valid one stays", {"/POLL=200;/POLL=x"}, false, 200, {"/POLL=x"}, {}},
        // A path and a setting mix; the path's words join with blanks, quotes go.
        {"path and setting", {"C:\\Logs\\app.log", "/POLL=250"}, false, 250, {}, "C:\\Logs\\app.log"},
        {"unquoted blanks", {"C:\\My", "Logs\\a.log"}, false, 750, {}, "C:\\My Logs\\a.log"},
        {"quotes removed", {"\"C:\\My Logs\\a.log\""}, false, 750, {}, "C:\\My Logs\\a.log"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.why);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.pollInterval, c.interval);
        // Only the failing piece is reported, spelled as given: "/POLL=200;/POLL=x" yields
        // "/POLL=x" alone, and 200 stays in force.
        EXPECT_EQ(line.rejected, c.rejected);
        EXPECT_EQ(line.path, c.path);
    }
}

TEST(CommandLine, AConfigurationFileEndsInPcrWithAtMostOneCharacterAfter)
{
    // The ending must sit at the end of the path: ".pcrx" passes with one character more,
    // ".pcr.log" has four more, and "C:\pcr" lacks the dot.
    const struct {
        const char* path;
        bool configuration;
    } cases[] = {
        {"C:\\setup.pcr", true},     {"C:\\SETUP.PCR", true},   {"C:\\notes.pcrx", true},
        {"C:\\notes.pcr.log", false}, {"C:\\pcr", false},        {"C:\\a.log", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isConfigurationPath(QString::fromUtf8(c.path)), c.configuration);
    }
}
