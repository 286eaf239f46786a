// The configuration file's writer and reader.
#include <gtest/gtest.h>

#include "common/qtprint.h"
#include "quorvane/copyplan/core/configfile.h"

using copyplan::ConfigReader;
using copyplan::ConfigStep;
using copyplan::CopyPlan;
using Kind = copyplan::ConfigStep::Kind;

namespace {

// The values are fixed, not taken from the clock, the user or a plan, so two writes of one plan
// can be compared byte by byte. Both counts are texts set by hand; they match the plan of the
// first test, which has three sources under two nodes.
copyplan::Banner banner()
{
    return {"1.0.0", "3/14/2024 2:05:07 PM", "ANN", "DESK", "3", "2"};
}

// A step in one line: its kind and what it carries.
QString describe(const ConfigStep& step)
{
    // Only what a kind carries is printed: a source has its node, folder and path, a folder to
    // expand its node and path, an empty folder its node and folder. The switch has no default, so
    // a compiler that checks switches over enums can point out a kind added later and not handled
    // here.
    switch (step.kind) {
    case Kind::End: return "End";
    case Kind::Node: return "Node " + step.path;
    case Kind::Destination: return "Destination " + step.path;
    case Kind::Source: return "Source " + step.node + "|" + step.folder + "|" + step.path;
    case Kind::ExpandFolder: return "Expand " + step.node + "|" + step.path;
    case Kind::EmptyFolder: return "Empty " + step.node + "|" + step.folder;
    case Kind::Options: return "Options";
    case Kind::Background: return "Background " + QString::number(step.colour);
    case Kind::Option: return "Option " + QString::number(step.option) + (step.checked ? " on" : " off");
    case Kind::Text: return "Text " + step.line;
    case Kind::ExpectedTag: return "ExpectedTag " + step.line;
    case Kind::Invalid: return "Invalid " + step.error;
    }
    // An enum can hold a value outside its named kinds; without this return such a value would run
    // off the end of the function, which is undefined behaviour.
    return {};
}

// Runs the reader to its end, or up to and including the first Invalid or ExpectedTag step. End
// itself is left out, so a result without a refusal means that the whole file was read, and a
// refusal is the last entry, where the test of unreadable lines looks for it.
QStringList steps(const QByteArray& file, const QStringList& localFolders = {})
{
    // The callback tells the reader which paths are local folders, so no test needs such a folder
    // on disk. It compares whole texts with their letter case, and with the default empty list it
    // answers no for every path. The list is captured by value, so the callback has its own copy.
    ConfigReader reader(file, [localFolders](const QString& path) { return localFolders.contains(path); });
    QStringList result;
    for (ConfigStep step = reader.next(); step.kind != Kind::End; step = reader.next()) {
        result << describe(step);
        // The step was appended before this check, so the refusal is part of the result and
        // nothing after it is.
        if (step.kind == Kind::Invalid || step.kind == Kind::ExpectedTag)
            break;
    }
    return result;
}

// Loads a file into a plan the way the window does, without a window.
void load(const QByteArray& file, CopyPlan& plan, std::int32_t* background, copyplan::RunOptions* options)
{
    // No folder callback is given here, unlike in steps(). Background and options are written
    // through without a null check, so the caller must pass valid pointers.
    ConfigReader reader(file);
    for (ConfigStep step = reader.next(); step.kind != Kind::End; step = reader.next()) {
        switch (step.kind) {
        // The answers of the add calls are dropped. An entry the plan did not take shows only when
        // the loaded plan is written again and compared with the first file.
        case Kind::Node: plan.addNode(step.path); break;
        case Kind::Source: plan.addSource(step.node, step.folder, step.path); break;
        case Kind::EmptyFolder: plan.addFolder(step.node, step.folder); break;
        case Kind::Background: *background = step.colour; break;
        // The reader numbers the options 0, 1 and 2 in the order they are written: backups,
        // deletion, logs. The conditional yields the member itself, so it can be assigned to.
        // Without the parentheses the assignment would belong to the last branch alone, and
        // options 0 and 1 would never be set.
        case Kind::Option:
            (step.option == 0   ? options->createRemoteBackups
             : step.option == 1 ? options->deleteDestinationFiles
                                : options->monitorLogs) = step.checked;
            break;
        // Destination steps end here because a folder enters the plan with its first source, or by
        // EmptyFolder when it has none. Invalid and ExpectedTag are passed over as well, so this
        // helper suits only files that are expected to load in full.
        default: break;
        }
    }
}

// The expected text shows both orders at once. ZETA stays in front of ALPHA because nodes keep the
// order in which they were added, while b.txt is added before a.txt and still written after it,
// because sources are sorted within their folder.
TEST(ConfigFileTest, APlanIsWrittenLineByLineWithTabsAndCrLf)
{
    CopyPlan plan;
    plan.addNode("\\\\ZETA");
    plan.addSource("\\\\ZETA", "\\C$\\Data\\", "Z:\\Data\\b.txt");
    plan.addSource("\\\\ZETA", "\\C$\\Data\\", "Z:\\Data\\a.txt");
    // A folder without sources must still be written, as an opening and a closing DESTINATION line
    // with nothing between them; otherwise it would be lost on the next load.
    plan.addFolder("\\\\ZETA", "\\C$\\Empty\\");
    plan.addNode("\\\\ALPHA");
    plan.addSource("\\\\ALPHA", "\\C$\\", "C:\\x.exe");
    copyplan::RunOptions options;
    options.deleteDestinationFiles = true;

    // The background goes into the file as a signed decimal number, so a value near the lower end
    // of 32 bits keeps its minus sign.
    const QString text = QString::fromUtf8(copyplan::writeConfiguration(plan, -2147483643, options, banner()));
    ASSERT_TRUE(text.endsWith("\r\n"));
    // The last line ends in CR LF too. Without cutting these two characters off, split would add
    // an empty entry at the end and the lists would differ.
    const QStringList lines = text.chopped(2).split("\r\n");
    // Each banner line is filled with blanks and cut at 100 characters, and the closing mark
    // follows. The 100 blanks of the pad are enough for a text of any length, since left(100)
    // drops the surplus.
    const QString pad = QString(100, ' ');
    const QStringList expected = {
        QString("<!-- QUORVANE CONFIGURATION FILE" + pad).left(100) + " -->",
        QString("<!--      Version:        1.0.0" + pad).left(100) + " -->",
        QString("<!--      Saved on:       3/14/2024 2:05:07 PM By: ANN On Node: DESK" + pad).left(100) + " -->",
        QString("<!--      Source Files:   3" + pad).left(100) + " -->",
        QString("<!--      Selected Nodes: 2" + pad).left(100) + " -->",
        "<Quorvane version=\"1.0.0\">",
        "\t<NODE name=\"\\\\ZETA\">",
        "\t\t<DESTINATION path=\"\\C$\\Data\\\">",
        "\t\t\t<SOURCE>Z:\\Data\\a.txt</SOURCE>",
        "\t\t\t<SOURCE>Z:\\Data\\b.txt</SOURCE>",
        "\t\t</DESTINATION>",
        "\t\t<DESTINATION path=\"\\C$\\Empty\\\">",
        "\t\t</DESTINATION>",
        "\t</NODE>",
        "\t<NODE name=\"\\\\ALPHA\">",
        "\t\t<DESTINATION path=\"\\C$\\\">",
        "\t\t\t<SOURCE>C:\\x.exe</SOURCE>",
        "\t\t</DESTINATION>",
        "\t</NODE>",
        "\t<OPTIONS>",
        "\t\t<BACKGROUND>-2147483643</BACKGROUND>",
        "\t\t<CREATE_REMOTE_BACKUPS>False</CREATE_REMOTE_BACKUPS>",
        "\t\t<DELETE_DESTINATION_FILES>True</DELETE_DESTINATION_FILES>",
        "\t\t<MONITOR_QUORVANE_LOGS>False</MONITOR_QUORVANE_LOGS>",
        "\t</OPTIONS>",
        "</Quorvane>",
    };
    EXPECT_EQ(lines, expected);
    // The five banner lines come first: 100 characters of text and 4 for the blank and the closing
    // mark make 104. The lines after them have no fixed width.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lines.at(i).size(), 104);
}

TEST(ConfigFileTest, TheHistoryShowsTheBannerTextsWithoutTheCommentMarks)
{
    copyplan::Banner long_ = banner();
    // 120 letters are more than the 100 characters a banner line is filled to, so this text can't
    // fit, however short its other parts are.
    long_.user = QString(120, 'U');
    const QStringList texts = copyplan::bannerTexts(long_);
    ASSERT_EQ(texts.size(), 5);
    // The texts are trimmed before comparing, so the checks don't depend on the blanks around
    // them. The long one is compared by its end without trimming, which also shows that no filling
    // follows it.
    EXPECT_EQ(texts.at(0).trimmed(), "QUORVANE CONFIGURATION FILE");
    EXPECT_EQ(texts.at(1).trimmed(), "Version:        1.0.0");
    // A banner longer than the width is kept whole.
    EXPECT_TRUE(texts.at(2).endsWith(QString(120, 'U') + " On Node: DESK"));
    EXPECT_EQ(texts.at(4).trimmed(), "Selected Nodes: 2");
}

// The plan holds what a round trip could spoil: nodes out of alphabetical order, blanks and a
// letter outside ASCII in paths, two names that differ only in case, a folder without sources and
// a source on a server share.
TEST(ConfigFileTest, SavingLoadingAndSavingAgainGivesTheSameBytes)
{
    CopyPlan plan;
    plan.addNode("\\\\B");
    plan.addNode("\\\\A");
    plan.addSource("\\\\B", "\\C$\\x y\\", "Z:\\x y\\caf\u00e9.txt");
    // A.txt and a.txt count as equal when sorted, so they stay in the order added. The file lists
    // A.txt first, the load adds it first again, and the second file comes out the same.
    plan.addSource("\\\\B", "\\C$\\x y\\", "Z:\\x y\\A.txt");
    plan.addSource("\\\\B", "\\C$\\x y\\", "Z:\\x y\\a.txt");
    plan.addFolder("\\\\A", "\\D$\\");
    plan.addSource("\\\\A", "\\C$\\Data\\", "\\\\SRV\\share\\r.doc");
    // The middle option differs from its neighbours, so a load that mixed up option 1 with option
    // 0 or 2 would be noticed.
    copyplan::RunOptions options{true, false, true};
    const QByteArray first = copyplan::writeConfiguration(plan, 0x00C0FFEE, options, banner());

    CopyPlan loaded;
    std::int32_t background = 0;
    copyplan::RunOptions loadedOptions;
    load(first, loaded, &background, &loadedOptions);
    // The number given in hexadecimal above stands in the file as 12648430 and must come back as
    // the same value.
    EXPECT_EQ(background, 0x00C0FFEE);
    EXPECT_TRUE(loadedOptions.createRemoteBackups);
    EXPECT_FALSE(loadedOptions.deleteDestinationFiles);
    EXPECT_TRUE(loadedOptions.monitorLogs);
    // The banner is part of the comparison, which works only because banner() returns the same
    // texts on each call.
    EXPECT_EQ(copyplan::writeConfiguration(loaded, background, loadedOptions, banner()), first);
}

// The file mixes LF and CR LF, indents at will, has a blank line and ends without a line break.
// None of this may change the steps. The last node has no end line of its own; the root's end
// closes it.
TEST(ConfigFileTest, AHandWrittenFileIsReadAsThePartsOfThePlan)
{
    const QByteArray file =
        "<!-- written by hand -->\n"
        "<Quorvane version=\"0.9\">\r\n"
        "\r\n"
        "  <NODE name=\" \\\\atlas \">\r\n"
        "\t \t<DESTINATION path=\"\\C$\\Data\\\">\r\n"
        "<SOURCE> Z:\\data\\a.txt </SOURCE>\r\n"
        "\t\t\t\t\t\t<SOURCE>Z:\\data\\b.txt</SOURCE>\r\n"
        "    </DESTINATION>\r\n"
        "<SOURCE>Z:\\data\\c.txt</SOURCE>\r\n"
        "\t\t<DESTINATION path=\"\\C$\\empty\\\">\r\n"
        "\t\t</DESTINATION>\r\n"
        "\t\t<DESTINATION path=\"Z:\\srv\\web\">\r\n"
        "\t\t</DESTINATION>\r\n"
        "\t</NODE>\r\n"
        "\t<NODE name=\"\\\\Atlas\">\r\n"
        "</Quorvane>";
    // Blanks around a node name and a source path are dropped, and the name is put in capitals,
    // while folders and paths keep their letter case. A DESTINATION end line gives a step only if
    // the folder had no source: Empty for \C$\empty\, Expand for Z:\srv\web, the one path in the
    // list. The second NODE line gives a second Node step; the reader leaves it to the plan to
    // notice a node it already has.
    EXPECT_EQ(steps(file, {"Z:\\srv\\web"}), (QStringList{
                                                 "Text <!-- written by hand -->",
                                                 "Text <Quorvane version=\"0.9\">",
                                                 "Node \\\\ATLAS",
                                                 "Destination \\C$\\Data\\",
                                                 "Source \\\\ATLAS|\\C$\\Data\\|Z:\\data\\a.txt",
                                                 "Source \\\\ATLAS|\\C$\\Data\\|Z:\\data\\b.txt",
                                                 // After its end, a source goes to the last destination.
                                                 "Source \\\\ATLAS|\\C$\\Data\\|Z:\\data\\c.txt",
                                                 "Destination \\C$\\empty\\",
                                                 "Empty \\\\ATLAS|\\C$\\empty\\",
                                                 // Without sources, a local folder is expanded.
                                                 "Destination Z:\\srv\\web",
                                                 "Expand \\\\ATLAS|Z:\\srv\\web",
                                                 "Text </NODE>",
                                                 "Node \\\\ATLAS",
                                                 "Text </Quorvane>",
                                             }));
}

// An option is on only for the word true in any letter case; yes and 1 leave it off. An option
// that occurs twice gives a step each time, so for a loader that applies them in turn, as load()
// does, the last one counts: option 2 ends on and option 0 ends off.
TEST(ConfigFileTest, OptionsBlanksAndUnknownLines)
{
    const QByteArray file = "  \r\n"
                            " \t \r\n"
                            "<!-- comment -->\r\n"
                            "\t<OPTIONS>\r\n"
                            "\t\t<BACKGROUND>-5</BACKGROUND>\r\n"
                            "\t\t<CREATE_REMOTE_BACKUPS>true</CREATE_REMOTE_BACKUPS>\r\n"
                            "\t\t<DELETE_DESTINATION_FILES> TRUE</DELETE_DESTINATION_FILES>\r\n"
                            "\t\t<MONITOR_QUORVANE_LOGS>yes</MONITOR_QUORVANE_LOGS>\r\n"
                            "\t\t<MONITOR_QUORVANE_LOGS>TrUe</MONITOR_QUORVANE_LOGS>\r\n"
                            "\t\t<CREATE_REMOTE_BACKUPS>1</CREATE_REMOTE_BACKUPS>\r\n"
                            "\t</OPTIONS>\r\n";
    // The first skipped line leaves two blanks and the second two more, its tab being dropped,
    // which makes the four blanks in front of the comment.
    EXPECT_EQ(steps(file), (QStringList{
                               // The blanks of skipped lines go in front of the next line used.
                               "Text " "    <!-- comment -->",
                               "Options",
                               "Background -5",
                               "Option 0 on",
                               // A value is not trimmed: blanks around it leave the option off.
                               "Option 1 off",
                               "Option 2 off",
                               "Option 2 on",
                               "Option 0 off",
                               "Text </OPTIONS>",
                           }));
}

TEST(ConfigFileTest, EachLineThatCantBeReadStopsTheLoad)
{
    // The kind tells which of the two refusals is due. For ExpectedTag the error stays empty and
    // is not compared, since such a step is described by its line.
    struct Case {
        const char* why;
        const char* file;
        Kind kind;
        const char* error;  // a part of the description
    };
    // Stands in for %s in the cases, so that a line about a destination or source is reached with
    // a node already open. Cases without %s give their whole file.
    const char* node = "<NODE name=\"\\\\ATLAS\">\n";
    // The name with -t is reported as -T because names are put in capitals before they are
    // checked. 4294967295 would fit 32 bits without a sign, but the background is signed and ends
    // at 2147483647.
    const Case cases[] = {
        {"a comment inside a destination", "<NODE name=\"\\\\ATLAS\">\n<DESTINATION path=\"\\C$\\\">\n<!-- x -->\n",
         Kind::ExpectedTag, ""},
        {"a destination opened and closed on one line", "%s<DESTINATION path=\"\\C$\\\"></DESTINATION>\n</NODE>\n",
         Kind::ExpectedTag, ""},
        {"a node inside a destination", "<NODE name=\"\\\\A\">\n<DESTINATION path=\"\\C$\\\">\n<NODE name=\"\\\\B\">\n",
         Kind::ExpectedTag, ""},
        {"a name that is not a node name", "<NODE name=\"\\\\AT LAS\">\n", Kind::Invalid, "Not a valid node name: \\\\AT LAS"},
        {"a name without backslashes", "<NODE name=\"ATLAS\">\n", Kind::Invalid, "Not a valid node name: ATLAS"},
        {"a name that ping would take as an option", "<NODE name=\"\\\\-t\">\n", Kind::Invalid,
         "Not a valid node name: \\\\-T"},
        {"a node name without its closing quote", "<NODE name=\"\\\\ATLAS>\n", Kind::Invalid, "closing double quote"},
        {"a destination path without its closing quote", "%s<DESTINATION path=\"\\C$\\>\n", Kind::Invalid,
         "closing double quote"},
        {"a destination before any node", "<DESTINATION path=\"\\C$\\\">\n", Kind::Invalid, "before any NODE"},
        {"a source before any node", "<SOURCE>Z:\\a.txt</SOURCE>\n", Kind::Invalid, "before any NODE"},
        {"a source before any destination", "%s<SOURCE>Z:\\a.txt</SOURCE>\n", Kind::Invalid, "before any DESTINATION"},
        {"a source without its closing tag", "%s<DESTINATION path=\"\\C$\\\">\n<SOURCE>Z:\\a.txt\n", Kind::Invalid,
         "no closing tag"},
        {"an empty source", "%s<DESTINATION path=\"\\C$\\\">\n<SOURCE>  </SOURCE>\n", Kind::Invalid, "can't be empty"},
        {"a source written as a Linux path", "%s<DESTINATION path=\"\\C$\\\">\n<SOURCE>/home/ann/a.txt</SOURCE>\n",
         Kind::Invalid, "/home/ann/a.txt: not a full path (it needs C:\\, Z:\\ or \\\\NODE\\SHARE)"},
        {"a relative source", "%s<DESTINATION path=\"\\C$\\\">\n<SOURCE>docs\\a.txt</SOURCE>\n", Kind::Invalid,
         "docs\\a.txt: not a full path"},
        {"a source on a drive without its root", "%s<DESTINATION path=\"\\C$\\\">\n<SOURCE>C:a.txt</SOURCE>\n",
         Kind::Invalid, "C:a.txt: not a full path"},
        {"a folder that leaves the share", "%s<DESTINATION path=\"\\C$\\..\\..\\\">\n<SOURCE>Z:\\a</SOURCE>\n",
         Kind::Invalid, "\"..\""},
        {"an empty folder that leaves the share", "%s<DESTINATION path=\"\\C$\\..\\\">\n</DESTINATION>\n",
         Kind::Invalid, "\"..\""},
        {"an empty destination path", "%s<DESTINATION path=\"\">\n", Kind::Invalid, "begins with a backslash"},
        {"a background that is no number", "<BACKGROUND>white</BACKGROUND>\n", Kind::Invalid, "white"},
        {"a background beyond 32 bits", "<BACKGROUND>4294967295</BACKGROUND>\n", Kind::Invalid, "4294967295"},
        {"a background without its closing tag", "<BACKGROUND>255\n", Kind::Invalid, "32-bit"},
        {"an option without its closing tag", "<CREATE_REMOTE_BACKUPS>True\n", Kind::Invalid, "no closing tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray file = QByteArray(c.file).replace("%s", node);
        const QStringList read = steps(file);
        // An assertion, not an expectation: last() must not be called on an empty list.
        ASSERT_FALSE(read.isEmpty());
        const QString last = read.last();
        if (c.kind == Kind::ExpectedTag) {
            EXPECT_TRUE(last.startsWith("ExpectedTag ")) << last.toStdString();
        } else {
            EXPECT_TRUE(last.startsWith("Invalid ")) << last.toStdString();
            // The text is compared as well as the kind, because a file that ends inside an open
            // node is refused with Invalid too. Without this check, a bad line that was wrongly
            // accepted could still pass by the refusal at the end of the file.
            EXPECT_TRUE(last.contains(QString::fromUtf8(c.error))) << last.toStdString();
        }
    }
}

TEST(ConfigFileTest, TheLineNumberAndTheLineOfAStepAreKept)
{
    ConfigReader reader("<NODE name=\"\\\\A\">\r\n\r\n<DESTINATION path=\"\\C$\\\">\r\n\t<!-- x -->\r\n");
    EXPECT_EQ(reader.next().kind, Kind::Node);
    EXPECT_EQ(reader.next().kind, Kind::Destination);
    EXPECT_EQ(reader.lineNumber(), 3);
    const ConfigStep step = reader.next();
    EXPECT_EQ(step.kind, Kind::ExpectedTag);
    EXPECT_EQ(step.line, "<!-- x -->");
    EXPECT_EQ(reader.lineNumber(), 4);
}

TEST(ConfigFileTest, AFileWrittenOnWindowsInItsCodePageLoads)
{
    // A byte order mark, and a line that is not UTF-8 (Windows-1252 é).
    const QByteArray file = "\xEF\xBB\xBF<NODE name=\"\\\\A\">\r\n<DESTINATION path=\"\\C$\\\">\r\n"
                            "<SOURCE>C:\\caf\xE9.txt</SOURCE>\r\n<SOURCE>C:\\caf\xC3\xA9.txt</SOURCE>\r\n"
                            "</DESTINATION>\r\n</NODE>\r\n";
    // The encoding is settled for each line, not for the file: the single byte E9 and the pair C3
    // A9 stand in neighbouring lines, and both give the same letter. The byte order mark must be
    // gone before the first line is matched, or its NODE tag would not be recognised.
    EXPECT_EQ(steps(file), (QStringList{"Node \\\\A", "Destination \\C$\\", "Source \\\\A|\\C$\\|C:\\caf\u00e9.txt",
                                        "Source \\\\A|\\C$\\|C:\\caf\u00e9.txt", "Text </NODE>"}));
}

TEST(ConfigFileTest, AFileThatIsNotWholeIsRefusedAtItsEnd)
{
    struct Case {
        const char* why;
        QByteArray file;
        const char* error;  // the whole description, or empty when the file is whole
        const char* line;   // the line the refusal names
    };
    const QByteArray node = "<NODE name=\"\\\\ATLAS\">\r\n";
    const QByteArray folder = "\t<DESTINATION path=\"\\C$\\x\\\">\r\n";
    const QByteArray source = "\t\t<SOURCE>Z:\\etc\\hostname</SOURCE>\r\n";
    const QByteArray closed = "\t</DESTINATION>\r\n</NODE>\r\n";
    // The length is given because the data contains zero bytes; without it QByteArray would stop
    // at the first one and keep a single byte.
    const QByteArray random("\x8f\x00\xd3 <\xff\x12\n\x9c\x00\x00 \"\xe2\x28\xa1>\x7f\r\n\x01\xfe", 22);
    const Case cases[] = {
        {"an empty file", "", "The file is empty.", ""},
        {"a byte order mark alone", "\xEF\xBB\xBF", "The file is empty.", ""},
        {"blank lines only", "\r\n  \t\r\n\r\n", "The file is empty.", ""},
        {"a host name file", "atlas\n",
         "The file holds no line of a configuration (no NODE, DESTINATION, SOURCE or OPTIONS element).", "atlas"},
        {"random bytes", random,
         "The file holds no line of a configuration (no NODE, DESTINATION, SOURCE or OPTIONS element).", nullptr},
        {"comments only", "<!-- QUORVANE CONFIGURATION FILE -->\r\n<!-- x -->\r\n",
         "The file holds no line of a configuration (no NODE, DESTINATION, SOURCE or OPTIONS element).",
         "<!-- x -->"},
        {"a node never ended", node + folder + source + "\t</DESTINATION>\r\n",
         "The file ends inside the NODE element begun on line 1 (no </NODE> line follows): it may have been cut "
         "short.",
         "<NODE name=\"\\\\ATLAS\">"},
        {"a destination never ended", node + folder + source,
         "The file ends inside the DESTINATION element begun on line 2 (no </DESTINATION> line follows): it may "
         "have been cut short.",
         "<DESTINATION path=\"\\C$\\x\\\">"},
        {"a second node never ended", node + folder + source + closed + "\r\n<NODE name=\"\\\\BOREAS\">\r\n",
         "The file ends inside the NODE element begun on line 7 (no </NODE> line follows): it may have been cut "
         "short.",
         "<NODE name=\"\\\\BOREAS\">"},
        {"an options block cut short", node + folder + source + closed + "<OPTIONS>\r\n<BACKGROUND>0</BACKGROUND>\r\n",
         "The file ends inside the OPTIONS block begun on line 6 (no </OPTIONS> line follows): it may have been cut "
         "short.",
         "<OPTIONS>"},
        {"a root element never ended", "<Quorvane version=\"1.0.0\">\r\n" + node + folder + source + closed,
         "The file ends inside the root element begun on line 1 (no </Quorvane> line follows): it may have been "
         "cut short.",
         "<Quorvane version=\"1.0.0\">"},
        // As the README shows it: no root element and no OPTIONS block.
        {"a plan written by hand", node + folder + source + closed, "", ""},
        {"a node ended on its own line", "<NODE name=\"\\\\ATLAS\"></NODE>\r\n", "", ""},
        {"an options block alone", "<OPTIONS>\r\n<BACKGROUND>0</BACKGROUND>\r\n</OPTIONS>\r\n", "", ""},
        // The root's end ends the node and the options block it holds.
        {"a root element ended", "<Quorvane version=\"1.0.0\">\r\n" + node + "<OPTIONS>\r\n</Quorvane>", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ConfigReader reader(c.file);
        ConfigStep step = reader.next();
        // Stays as created when the file is whole, so its empty error and line match the empty
        // texts of those cases.
        ConfigStep refusal;
        for (; step.kind != Kind::End; step = reader.next()) {
            // Checked before the new step is looked at, so any step between a refusal and End
            // fails the test.
            ASSERT_NE(refusal.kind, Kind::Invalid) << "a step after the refusal";
            ASSERT_NE(step.kind, Kind::ExpectedTag) << step.line.toStdString();
            if (step.kind == Kind::Invalid)
                refusal = step;
        }
        EXPECT_EQ(refusal.error, QString::fromUtf8(c.error));
        if (c.line) {
            EXPECT_EQ(refusal.line, QString::fromUtf8(c.line));
        }
        // Once at its end, the reader stays there.
        EXPECT_EQ(reader.next().kind, Kind::End);
    }
}

// Tries every length from nothing to the whole file, so cuts inside the banner, a tag, a path or a
// line break are all covered.
TEST(ConfigFileTest, ASavedPlanCutAnywhereBeforeItsLastLineIsRefused)
{
    CopyPlan plan;
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Data\\", "Z:\\Data\\a.txt");
    plan.addFolder("\\\\ATLAS", "\\C$\\Empty\\");
    plan.addNode("\\\\BOREAS");
    plan.addSource("\\\\BOREAS", "\\C$\\", "C:\\x.exe");
    const QByteArray whole = copyplan::writeConfiguration(plan, 255, copyplan::RunOptions{true, false, false}, banner());
    // From this length on the file counts as whole: the root's end tag is complete, and a missing
    // CR LF or a lone CR after it does no harm.
    const qsizetype rootEnd = whole.size() - 2;  // after "</Quorvane>", before its CR LF
    ASSERT_TRUE(whole.left(rootEnd).endsWith("</Quorvane>"));
    for (qsizetype size = 0; size <= whole.size(); ++size) {
        SCOPED_TRACE(size);
        ConfigReader reader(whole.left(size));
        bool refused = false;
        // The loop ends at the first refusal of either kind, since a cut can leave a line that
        // breaks the order of tags as well as an element that never ends.
        for (ConfigStep step = reader.next(); step.kind != Kind::End && !refused; step = reader.next())
            refused = step.kind == Kind::Invalid || step.kind == Kind::ExpectedTag;
        EXPECT_EQ(refused, size < rootEnd);
    }
    // Cut before its OPTIONS block, the plan would lose "create backups": the
    // file is named as ending inside its root element.
    const QByteArray cut = whole.left(whole.indexOf("\t<OPTIONS>"));
    ConfigReader reader(cut);
    ConfigStep step = reader.next();
    while (step.kind != Kind::End && step.kind != Kind::Invalid)
        step = reader.next();
    EXPECT_EQ(step.kind, Kind::Invalid);
    EXPECT_TRUE(step.error.startsWith("The file ends inside the root element begun on line 6")) << step.error.toStdString();
}

TEST(ConfigFileTest, TheArgumentOfAnUnattendedRun)
{
    struct Case {
        QStringList arguments;
        const char* text;
    };
    // The arguments are joined with one blank and all double quotes are taken out, also those
    // inside the path: Z:\a"b".xml becomes Z:\ab.xml. No argument and quotes alone both give an
    // empty text.
    const Case cases[] = {
        {{}, ""},
        {{"\"\""}, ""},
        {{"\""}, ""},
        {{"/home/ann/plan.xml"}, "/home/ann/plan.xml"},
        {{"\"/home/ann/my plan.xml\""}, "/home/ann/my plan.xml"},
        // Everything after the program name is one path.
        {{"/home/ann/my", "plan.xml"}, "/home/ann/my plan.xml"},
        {{"Z:\\a\"b\".xml"}, "Z:\\ab.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join('|').toStdString());
        EXPECT_EQ(copyplan::configurationArgument(c.arguments), QString::fromUtf8(c.text));
    }
}

}  // namespace
