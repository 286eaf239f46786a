// Save Configuration and Get Configuration through the window.
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <sys/stat.h>

#include "common/fulldisk.h"
#include "copyplanfixture.h"
#include "platform/core/paths.h"
#include "platform/core/winerror.h"
#include "quorvane/copyplan/core/configfile.h"

namespace {

// The tests compare with these upper-case names even where the file has them in lower case, so a
// loaded name must come out in upper case to match.
const QString atlas = QStringLiteral("\\\\ATLAS");
const QString boreas = QStringLiteral("\\\\BOREAS");

// Drives the two menu commands through the real window. Each test puts files in the world's
// folder, queues the answers to the dialogs it expects, triggers a command, and then compares the
// plan, the window's state and the history log. The helpers take local paths and hand the dialogs
// the Windows form, because that is the form the window shows and reports.
class ConfigurationTest : public CopyPlanWindowTest {
protected:
    // Takes only the path out of the conversion result. Expected messages must be built with it
    // too, since boxes and history entries quote the Windows form and not the local one.
    static QString windows(const QString& local) { return platform::paths::toWindows(local).path; }
    QString file(const QString& name) const { return world.root() + "/" + name; }

    // Save Configuration; `then` expects what follows the dialog.
    void save(const QString& local, const std::function<void()>& then = {})
    {
        // The answer has to be queued before the trigger, because the command asks for it while it
        // runs. Whatever `then` queues comes after the file dialog, which is where an error box
        // belongs.
        dialogs.saveFile(QStringLiteral("Save Configuration: "), windows(local));
        if (then)
            then();
        form->mnuSaveConfig->trigger();
    }
    // Get Configuration; a plan with sources is not saved first.
    void load(const QString& local, const std::function<void()>& then = {})
    {
        // The GO button is enabled while the plan has sources, so it tells whether the command
        // will ask about saving first. Queuing the question without need would leave an answer
        // pending, and leaving it out would meet a dialog with no answer. A test that wants
        // another answer than No must trigger the menu itself.
        if (form->cmdGO->isEnabled())
            dialogs.message(QStringLiteral("Save Current Configuration?"), platform::ui::msg::No);
        dialogs.openFile(QStringLiteral("Select a Configuration to open: "), windows(local));
        if (then)
            then();
        form->mnuGetConfig->trigger();
    }
    void write(const QString& name, const QByteArray& text) const { TempWorld::writeFile(file(name), text); }
    // A file's lines without the banner's date, which changes from save to save.
    static QByteArray withoutDate(QByteArray bytes)
    {
        // Splitting at LF leaves the CR at the end of each line, so joining with LF gives back the
        // same bytes. Line endings therefore still count in a comparison.
        QList<QByteArray> lines = bytes.split('\n');
        // The third line is replaced as a whole, so the saver's name and node on it are lost as
        // well; a test that cares about them must look at the raw bytes. The size check keeps a
        // short file from being indexed past its end.
        if (lines.size() > 2 && lines[2].contains("Saved on:"))
            lines[2] = "(saved on)";
        return lines.join('\n');
    }

    // Deliberately uneven input: CRLF and LF endings, tabs, spaces and a blank line, a space
    // inside a SOURCE element, node names in lower case, b.txt listed before a.txt, a destination
    // without sources, and options spelled true, TRUE and 1. Several tests rely on its totals of
    // two nodes, three destinations and three sources, and on the colour 255, so a change here has
    // to be followed there.
    const QByteArray handWritten =
        "<!-- QUORVANE CONFIGURATION FILE  -->\r\n"
        "<Quorvane version=\"7.2.2\">\r\n"
        "    <NODE name=\"\\\\boreas\">\r\n"
        "\t\t<DESTINATION path=\"\\C$\\Data\\\">\r\n"
        "  \t <SOURCE>Z:\\data\\b.txt</SOURCE>\r\n"
        "\r\n"
        "<SOURCE>  Z:\\data\\a.txt</SOURCE>\r\n"
        "\t\t</DESTINATION>\r\n"
        "\t\t<DESTINATION path=\"\\C$\\Empty\\\">\r\n"
        "\t\t</DESTINATION>\r\n"
        "\t</NODE>\r\n"
        "<NODE name=\"\\\\atlas\">\n"
        "<DESTINATION path=\"\\D$\\x\\\">\n"
        "<SOURCE>Z:\\data\\a.txt</SOURCE>\n"
        "</DESTINATION>\n"
        "</NODE>\n"
        "\t<OPTIONS>\r\n"
        "\t\t<BACKGROUND>255</BACKGROUND>\r\n"
        "\t\t<CREATE_REMOTE_BACKUPS>true</CREATE_REMOTE_BACKUPS>\r\n"
        "\t\t<DELETE_DESTINATION_FILES>TRUE</DELETE_DESTINATION_FILES>\r\n"
        "\t\t<MONITOR_QUORVANE_LOGS>1</MONITOR_QUORVANE_LOGS>\r\n"
        "\t</OPTIONS>\r\n"
        "</Quorvane>\r\n";
};

TEST_F(ConfigurationTest, AHandWrittenFileLoadsAsThePlanItDescribes)
{
    write("plan.xml", handWritten);
    load(file("plan.xml"));

    // Nodes keep the order of the file, boreas before atlas, and are not sorted by name.
    EXPECT_EQ(selected(), (QStringList{boreas, atlas}));
    // Within a folder a.txt comes before b.txt although the file lists them the other way round,
    // and the space before a.txt's path is gone. The destination without sources still has its own
    // entry.
    EXPECT_EQ(plan(), (QStringList{boreas, boreas + "|\\C$\\Data\\", boreas + "|\\C$\\Data\\|Z:\\data\\a.txt",
                                   boreas + "|\\C$\\Data\\|Z:\\data\\b.txt", boreas + "|\\C$\\Empty\\", atlas,
                                   atlas + "|\\D$\\x\\", atlas + "|\\D$\\x\\|Z:\\data\\a.txt"}));
    expectConsistent();
    EXPECT_TRUE(form->mnuBackup->isChecked());
    EXPECT_TRUE(form->mnuDeleteSrc->isChecked());
    // MONITOR_QUORVANE_LOGS holds 1 in the file, and this option is expected to stay off with it,
    // unlike the two that are spelled true and TRUE.
    EXPECT_FALSE(form->mnuCreateLogs->isChecked());
    EXPECT_EQ(form->cmdGO->text(), QStringLiteral("Start &Delete"));
    // Sources are counted once for each destination: two under boreas and one under atlas make 3,
    // although a.txt is the same file in both. The delete option turns the caption and the button
    // from copying to deleting.
    EXPECT_EQ(rootCaption(), QStringLiteral("Delete 3 files."));
    EXPECT_TRUE(form->cmdGO->isEnabled());
    EXPECT_FALSE(form->cmdGO->isHidden());
    // With the load over, the window must be idle again: Abort hidden, GO shown and the
    // destination frame enabled.
    EXPECT_TRUE(form->cmdAbort->isHidden());
    EXPECT_TRUE(form->DestFrame->isEnabled());
    EXPECT_EQ(form->BackColor(), 255u);
    EXPECT_EQ(form->copyPlanPanel().configPath(), windows(file("plan.xml")));
    EXPECT_EQ(status(), QStringLiteral("2 Selected Nodes"));
    // What the reader does not use goes to the history log, and the count of nodes closes it.
    for (const char* line : {"<!-- QUORVANE CONFIGURATION FILE  -->", "<Quorvane version=\"7.2.2\">", "</NODE>",
                             "</OPTIONS>", "</Quorvane>", "Loading Configuration: plan.xml.."})
        EXPECT_TRUE(history().contains(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(history().endsWith(QStringLiteral("Loaded 2 Nodes.")));
    // The network tree marks the nodes when their domain is opened.
    openDomain();
    EXPECT_EQ(nodes()->image(nodeItem(atlas)), 5);
}

TEST_F(ConfigurationTest, SaveLoadAndSaveAgainGiveTheSameBytes)
{
    write("plan.xml", handWritten);
    load(file("plan.xml"));
    // Replaces the 255 taken from plan.xml. A save that wrote the loaded colour back would set 255
    // again on the reload below, and the colour check there would fail.
    form->SetBackColor(false, 0x123456);
    save(file("first.xml"));
    EXPECT_EQ(status(), QStringLiteral("Saved Configuration: first.xml"));
    EXPECT_TRUE(history().contains(QStringLiteral("QUORVANE CONFIGURATION FILE")));
    // The busy flag has to be cleared when the command ends; while it is set, no drag can start in
    // the copy path tree.
    EXPECT_FALSE(state().TreeBusy);

    load(file("first.xml"));
    EXPECT_EQ(form->BackColor(), 0x123456u);
    EXPECT_EQ(selected(), (QStringList{boreas, atlas}));
    save(file("second.xml"));
    const QByteArray first = TempWorld::readFile(file("first.xml"));
    // The comparison is between two saved files and not with the hand-written one, since saving
    // puts the plan in the writer's own layout. Only from the first save on can the bytes be
    // expected to stay the same.
    EXPECT_EQ(withoutDate(TempWorld::readFile(file("second.xml"))), withoutDate(first));

    // The banner counts what the plan held, with the saver's name and node.
    const QList<QByteArray> lines = first.split('\n');
    EXPECT_TRUE(lines[2].contains(" By: " + state().LocalUserName.toUtf8() + " On Node: " +
                                  state().LocalNodeName.toUtf8()));
    // Three is the number of sources summed over the destinations, not of distinct files: a.txt
    // stands under both nodes.
    EXPECT_TRUE(lines[3].startsWith("<!--      Source Files:   3 "));
    EXPECT_TRUE(lines[4].startsWith("<!--      Selected Nodes: 2 "));
    // A destination without sources is written as an opening and a closing line with nothing
    // between them, which is what lets it survive the round trip.
    EXPECT_TRUE(first.contains("\t\t<DESTINATION path=\"\\C$\\Empty\\\">\r\n\t\t</DESTINATION>\r\n"));
}

TEST_F(ConfigurationTest, AnEmptyPlanIsSavedAndLoadedWithItsColourAndOptions)
{
    form->mnuCreateLogs->setChecked(true);
    save(file("empty.xml"));
    const QList<QByteArray> lines = TempWorld::readFile(file("empty.xml")).split('\n');
    ASSERT_EQ(lines.size(), 14);  // 13 lines and the end of the last
    // Indexes 0 to 4 are the banner, so the root element is the sixth line. The CR is still there
    // because only LF was split off.
    EXPECT_EQ(lines[5], "<Quorvane version=\"1.0.0\">\r");
    // OPTIONS follows the root element directly, as a plan without nodes writes no NODE block.
    EXPECT_EQ(lines[6], "\t<OPTIONS>\r");

    // Both values are changed after the save, so the checks below can only pass if the load puts
    // them back from the file.
    form->SetBackColor(false, 0x0000FF);
    form->mnuCreateLogs->setChecked(false);
    load(file("empty.xml"));
    EXPECT_TRUE(plan().isEmpty());
    EXPECT_EQ(form->BackColor(), 0xFFFFFFu);
    EXPECT_TRUE(form->mnuCreateLogs->isChecked());
    EXPECT_TRUE(history().endsWith(QStringLiteral("Loaded 0 Nodes.")));
    EXPECT_EQ(status(), QStringLiteral("No Nodes Selected."));
}

TEST_F(ConfigurationTest, ALineThatCantBeReadStopsTheLoadWithWhatWasReadKept)
{
    // The box and the history word the same error with different line ends, CRLF in the box and LF
    // in the log, so each case gives both texts.
    struct Case {
        const char* why;
        const char* last;     // the line that stops the load
        const char* box;      // a part of the box
        const char* history;  // a part of the history entry (its lines end with LF)
    };
    // The first case breaks off inside the open destination; the others close it first, so that
    // their bad line is met at the level they are meant for. The folder that leaves the share is
    // refused at the line closing its destination, which is why the box quotes </DESTINATION> and
    // not the tag with the path. In the history text, %p stands for the file's path and is filled
    // in below.
    const Case cases[] = {
        {"a comment inside a destination", "<!-- a comment -->",
         "\r\nExpected: </DESTINATION> or <SOURCE> tag\r\nGot: <!-- a comment -->\r\n",
         "Expected: </DESTINATION> or <SOURCE> tag\nGot: <!-- a comment -->"},
        {"a name that is no node name", "</DESTINATION>\n<NODE name=\"\\\\AT LAS\">", "\r\n<NODE name=\"\\\\AT LAS\">\r\nNot a valid",
         "ParseConfiguration: \n%p\nNot a valid node name: \\\\AT LAS"},
        {"a folder that leaves the share", "</DESTINATION>\n<DESTINATION path=\"\\C$\\..\\..\\\">\n</DESTINATION>",
         "\r\n</DESTINATION>\r\nA destination folder can't hold", "can't hold an empty, \".\" or \"..\" name"},
        {"a background that is no number", "</DESTINATION>\n<BACKGROUND>blue</BACKGROUND>",
         "\r\n<BACKGROUND>blue</BACKGROUND>\r\n", "not a 32-bit whole number: blue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Every file begins with one good node and source and ends with a BOREAS node after the
        // bad line. If the load went on past the error, BOREAS would turn up in the selection.
        const QByteArray text = QByteArray("<NODE name=\"\\\\ATLAS\">\n<DESTINATION path=\"\\C$\\x\\\">\n") +
                                "<SOURCE>Z:\\x\\a.txt</SOURCE>\n" + c.last + "\n<NODE name=\"\\\\BOREAS\">\n";
        write("bad.xml", text);
        const QString path = windows(file("bad.xml"));
        // From the second case on, the plan kept from the case before still has a source, so
        // load() also answers the question about saving it. The error box is queued last because
        // it comes after the file has been chosen.
        load(file("bad.xml"), [&] {
            dialogs.message("Can't parse configuration:\r\n" + path + QString::fromUtf8(c.box), platform::ui::msg::OK,
                            form->windowTitle(), platform::ui::msg::Critical);
        });
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_TRUE(history().contains(QString::fromUtf8(c.history).replace("%p", path))) << history().toStdString();
        // The node read before the error stays in the plan with its source, and the closing count
        // in the log covers just that one.
        EXPECT_EQ(selected(), QStringList{atlas});
        EXPECT_EQ(form->copyPlan().sourceCount(), 1);
        EXPECT_TRUE(history().endsWith(QStringLiteral("Loaded 1 Node.")));
        EXPECT_TRUE(form->cmdAbort->isHidden());
        EXPECT_TRUE(form->cmdGO->isEnabled());
        expectConsistent();
    }
}

TEST_F(ConfigurationTest, AFileCutShortIsNamedInABoxAndItsRunOptionsAreNotTaken)
{
    copyplan::CopyPlan saved;
    saved.addNode(atlas);
    saved.addSource(atlas, "\\C$\\x\\", "Z:\\x\\a.txt");
    copyplan::Banner banner;
    banner.version = "1.0.0";
    // The file is made with the real writer, so the cut falls in text laid out as a save would lay
    // it out. The first run option is on, which gives the unchecked mnuBackup below its meaning.
    const QByteArray whole = copyplan::writeConfiguration(saved, 255, copyplan::RunOptions{true, false, false}, banner);
    // Everything from the CREATE_REMOTE_BACKUPS line on is dropped. The BACKGROUND element stands
    // before that point and remains in the file, but the end of the OPTIONS block does not.
    write("cut.xml", whole.left(whole.indexOf("\t\t<CREATE_REMOTE_BACKUPS>")));
    const QString path = windows(file("cut.xml"));
    const QString reason =
        "The file ends inside the OPTIONS block begun on line 12 (no </OPTIONS> line follows): it may have been cut "
        "short.";
    load(file("cut.xml"), [&] {
        // The line quoted is the one that opened the block, since the file has no bad line of its
        // own to show.
        dialogs.message("Can't parse configuration:\r\n" + path + "\r\n<OPTIONS>\r\n" + reason, platform::ui::msg::OK,
                        form->windowTitle(), platform::ui::msg::Critical);
    });
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(history().contains("ParseConfiguration: \n" + path + "\n" + reason)) << history().toStdString();
    EXPECT_FALSE(form->mnuBackup->isChecked());
    // The colour was read before the cut and is kept, while the run options of the unfinished
    // block are not applied.
    EXPECT_EQ(form->BackColor(), 255u);
    EXPECT_EQ(selected(), QStringList{atlas});
    EXPECT_TRUE(form->cmdAbort->isHidden());
    expectConsistent();
}

TEST_F(ConfigurationTest, AHugeLineThatCantBeReadIsQuotedInPart)
{
    // A file opened by mistake: one line of half a million characters where
    // a source or the destination's end should stand, and one as an element
    // whose value can't be read (the error names the value too).
    const QByteArray huge = "<!--" + QByteArray(500000, 'x') + "-->";
    // The destination is closed first, so that the number is read as a BACKGROUND element and not
    // refused as a wrong line inside the destination.
    const QByteArray hugeNumber = "</DESTINATION>\n<BACKGROUND>" + QByteArray(500000, '7') + "</BACKGROUND>";
    for (const QByteArray& last : {huge, hugeNumber}) {
        const QByteArray text = QByteArray("<NODE name=\"\\\\ATLAS\">\n<DESTINATION path=\"\\C$\\x\\\">\n") + last +
                                "\n";
        write("bad.xml", text);
        load(file("bad.xml"), [&] { dialogs.message(QStringLiteral("Can't parse configuration:")); });
        EXPECT_EQ(dialogs.pending(), 0);
        // Must hold before last() is called below, which is not allowed on an empty list.
        ASSERT_FALSE(dialogs.asked().isEmpty());
        const QString box = dialogs.asked().last().text;
        const QString lengthNote = QStringLiteral(" (") + QLocale::system().toString(last.size() - (last == huge ? 0 : 15)) +
                                   QStringLiteral(" characters)");
        // The box must stay small whatever the length of the line. It quotes at least the first
        // 100 characters and gives the full length, so the reader can still recognise the line.
        EXPECT_LT(box.size(), 2000) << box.left(200).toStdString();
        EXPECT_TRUE(box.contains(QString::fromUtf8(last.mid(last == huge ? 0 : 15, 100)))) << box.left(300).toStdString();
        EXPECT_TRUE(box.contains(lengthNote)) << box.toStdString();
        // The log of both loads together stays under this bound, so neither copy of the error may
        // hold the whole line.
        EXPECT_LT(history().size(), 20000);
        EXPECT_TRUE(history().endsWith(QStringLiteral("Loaded 1 Node.")));
    }
}

TEST_F(ConfigurationTest, GetAsksToSaveAPlanWithSourcesFirst)
{
    write("plan.xml", handWritten);
    load(file("plan.xml"));
    // The rest of the test depends on this: without sources the command would not ask about
    // saving.
    ASSERT_TRUE(form->cmdGO->isEnabled());

    // Cancel ends the command.
    dialogs.message(QStringLiteral("Save Current Configuration?"), platform::ui::msg::Cancel, form->windowTitle(),
                    platform::ui::msg::YesNoCancel | platform::ui::msg::Question);
    // No file dialog is queued here, because after Cancel none may come.
    form->mnuGetConfig->trigger();
    // Yes saves first; cancelling that dialog still goes on to the open dialog.
    dialogs.message(QStringLiteral("Save Current Configuration?"), platform::ui::msg::Yes);
    // An empty answer stands for a dialog that was cancelled. The open dialog is cancelled too, so
    // the plan has to be left as it was.
    dialogs.saveFile(QStringLiteral("Save Configuration: "), std::nullopt);
    dialogs.openFile(QStringLiteral("Select a Configuration to open: "), std::nullopt);
    form->mnuGetConfig->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(selected().size(), 2);
    const platform::ui::DialogRequest& open = dialogs.asked().last();
    EXPECT_EQ(open.filter, QStringLiteral("All Files (*.*)|*.*|Filter (*.xml)|*.xml"));
    // The index counts from 1, as Windows file dialogs do, so 2 picks the second pair of the
    // filter, the one for *.xml.
    EXPECT_EQ(open.filterIndex, 2);
}

TEST_F(ConfigurationTest, AFileThatCantBeOpenedChangesNothing)
{
    write("plan.xml", handWritten);
    load(file("plan.xml"));
    const QString missing = windows(file("missing.xml"));
    // The old plan has sources, so load() answers the question about saving before the open
    // dialog; the error box then follows. This box is titled Quorvane and not with the window's
    // title.
    load(file("missing.xml"), [&] {
        dialogs.message("Can't open " + missing + "\r\nThe file does not exist.", platform::ui::msg::OK,
                        QStringLiteral("Quorvane"), platform::ui::msg::Critical);
    });
    // The old plan and its colour may be given up only once the new file is open; a failure before
    // that point leaves both in place.
    EXPECT_EQ(selected().size(), 2);
    EXPECT_EQ(form->BackColor(), 255u);
    EXPECT_TRUE(history().contains("Can't open " + missing));
}

TEST_F(ConfigurationTest, AFailedSaveIsReportedAndWritesNothing)
{
    save(file("no such folder/plan.xml"), [&] {
        // Just the opening words are given, since the reason that follows is not what is tested
        // here.
        dialogs.message(QStringLiteral("SaveConfiguration: "), platform::ui::msg::OK, form->windowTitle(),
                        platform::ui::msg::Critical);
    });
    EXPECT_TRUE(history().contains(QStringLiteral("Save Configuration: ")));
    // A save does not create the folder it is missing.
    EXPECT_FALSE(QFileInfo::exists(file("no such folder")));
    EXPECT_FALSE(state().TreeBusy);
}

// A disk that fills up while the file is written: the old file stays whole
// and the save is reported failed with its reason, short file or long.
TEST_F(ConfigurationTest, ASaveOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    write("plan.xml", handWritten);
    load(file("plan.xml"));
    // More than 3000 bytes, well over the limit set below, so a truncated or partly overwritten
    // file could not pass for the old one.
    const QByteArray old = "<!-- an older plan, longer than the disk has room for -->\r\n" + QByteArray(3000, 'x');
    for (const bool longPlan : {false, true}) {
        SCOPED_TRACE(longPlan ? "long plan" : "short plan");
        if (longPlan) {
            // Longer than the writer's buffers: it fails while written, not only when flushed.
            QByteArray many = "<NODE name=\"\\\\atlas\">\r\n<DESTINATION path=\"\\C$\\Many\\\">\r\n";
            // The 600 source lines come to 22,690 bytes in this file, far beyond the 200 that can
            // be written.
            for (int i = 0; i < 600; ++i)
                many += "<SOURCE>Z:\\data\\file" + QByteArray::number(i) + ".txt</SOURCE>\r\n";
            write("long.xml", many + "</DESTINATION>\r\n</NODE>\r\n");
            load(file("long.xml"));
            ASSERT_EQ(form->copyPlan().sourceCount(), 600);
        }
        write("old.xml", old);
        // The full disk is imitated with a limit on file size, so the reason reported is the one
        // for a file that is too large.
        const QString reason = platform::winerror::text(platform::winerror::FileTooLarge);
        {
            // The limit lasts as long as this object, and the inner block ends it right after the
            // save. Otherwise the next pass could not write long.xml and old.xml.
            const FileSizeLimit fullDisk(200);
            save(file("old.xml"), [&] {
                dialogs.message("SaveConfiguration: Can't write " + windows(file("old.xml")) + ": " + reason,
                                platform::ui::msg::OK, form->windowTitle(), platform::ui::msg::Critical);
            });
        }
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(TempWorld::readFile(file("old.xml")), old);
        // The filter keeps every name that contains old.xml, hidden ones included, so a leftover
        // whose name is built on the target's would make the count 2.
        EXPECT_EQ(QDir(world.root()).entryList(QDir::Files | QDir::Hidden).filter("old.xml").size(), 1)
            << "no temporary file is left";
        EXPECT_FALSE(status().startsWith("Saved"));
        EXPECT_FALSE(history().contains("Saved Configuration: old.xml"));
        // The log entry has a space in its prefix and the box has none; the rest of the text is
        // the same.
        EXPECT_TRUE(history().contains("Save Configuration: Can't write " + windows(file("old.xml")) + ": " + reason));
        EXPECT_FALSE(state().TreeBusy);
    }
}

// Get Configuration after a save that failed keeps the plan it could not save.
TEST_F(ConfigurationTest, AFailedSaveBeforeGetKeepsThePlan)
{
    write("plan.xml", handWritten);
    load(file("plan.xml"));
    write("other.xml", "<Quorvane version=\"7.2.2\">\r\n</Quorvane>\r\n");
    // Set up after the input files are written, as they would run into the limit themselves. It
    // then lasts to the end of the test.
    const FileSizeLimit fullDisk(100);
    dialogs.message(QStringLiteral("Save Current Configuration?"), platform::ui::msg::Yes);
    dialogs.saveFile(QStringLiteral("Save Configuration: "), windows(file("saved.xml")));
    // No open dialog is queued after this box: a save that fails ends the command, whereas a save
    // dialog that is cancelled lets it go on.
    dialogs.message(QStringLiteral("SaveConfiguration: Can't write "), platform::ui::msg::OK);
    form->mnuGetConfig->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(selected().size(), 2);
    // There was no file of this name before, so a failed save must not leave a partial one behind.
    EXPECT_FALSE(QFileInfo::exists(file("saved.xml")));
}

TEST_F(ConfigurationTest, ADestinationWithoutSourcesThatIsALocalFolderIsExpanded)
{
    const QString web = file("web");
    TempWorld::writeFile(web + "/a.txt", "a");
    TempWorld::writeFile(web + "/B.txt", "b");
    QDir().mkpath(web + "/css");
    TempWorld::writeFile(web + "/img/1.png", "1");
    TempWorld::writeFile(web + "/img/2.png", "2");
    TempWorld::writeFile(web + "/img/icons/i.ico", "i");
    // The link points back to the folder being expanded. Following it would lead round in a circle
    // without end.
    ASSERT_TRUE(QFile::link(web, web + "/img/back"));
    // A pipe is neither a folder nor a regular file, so it has to be left out and reported instead
    // of becoming a source.
    ASSERT_EQ(mkfifo(QFile::encodeName(web + "/pipe").constData(), 0600), 0);
    const QString webWin = windows(web);
    // The first destination is a path on a local drive and gets expanded. The second has the form
    // of a share on the node and is kept as it is, empty.
    write("plan.xml", "<NODE name=\"\\\\ATLAS\">\n<DESTINATION path=\"" + webWin.toUtf8() +
                          "\">\n</DESTINATION>\n<DESTINATION path=\"\\C$\\kept\\\">\n</DESTINATION>\n</NODE>\n");
    load(file("plan.xml"));

    // The drive letter and its colon are cut off and replaced by the share, so C:\t\web becomes
    // the destination folder \C$\t\web.
    const QString folder = "\\C$" + webWin.mid(2);
    QStringList loaded = plan();
    loaded.sort();
    // There is no entry for css: a folder without files is listed in the outline with 0 but adds
    // no destination. Both lists are sorted because the order of the entries is not under test
    // here.
    QStringList expected{atlas, atlas + "|\\C$\\kept\\", atlas + "|" + folder + "\\",
                                   atlas + "|" + folder + "\\|" + webWin + "\\a.txt",
                                   atlas + "|" + folder + "\\|" + webWin + "\\B.txt", atlas + "|" + folder + "\\img\\",
                                   atlas + "|" + folder + "\\img\\|" + webWin + "\\img\\1.png",
                                   atlas + "|" + folder + "\\img\\|" + webWin + "\\img\\2.png",
                                   atlas + "|" + folder + "\\img\\icons\\",
                                   atlas + "|" + folder + "\\img\\icons\\|" + webWin + "\\img\\icons\\i.ico"};
    expected.sort();
    EXPECT_EQ(loaded, expected);
    expectConsistent();

    // The outline: the folder, then each subfolder indented by its depth below the root, less two.
    const int depth = static_cast<int>(webWin.split('\\', Qt::SkipEmptyParts).size()) - 1;
    const QString text = history();
    EXPECT_TRUE(text.contains("Expanding Folder:\n" + webWin)) << text.toStdString();
    EXPECT_TRUE(text.contains("\n" + QString(depth - 1, '\t') + "\\css (0)"));
    EXPECT_TRUE(text.contains("\n" + QString(depth - 1, '\t') + "\\img (2)"));
    EXPECT_TRUE(text.contains("\n" + QString(depth, '\t') + "\\icons (1)"));
    EXPECT_TRUE(text.contains("Not added, not a regular file: " + webWin + "\\pipe"));
    EXPECT_TRUE(text.contains("Not expanded, a link to a folder above it: " + webWin + "\\img\\back"));
    EXPECT_FALSE(form->txtLog->isHidden());
    EXPECT_TRUE(form->ProgressBar1->isHidden());
}

TEST_F(ConfigurationTest, AnExpandedFolderDoesNotFollowALinkToItsParent)
{
    const QString proj = file("proj");
    TempWorld::writeFile(proj + "/a.txt", "a");
    // This link leads out of the expanded folder. Following it would add the files of the parent,
    // plan.xml among them, and then come back to proj.
    ASSERT_TRUE(QFile::link(world.root(), proj + "/up"));
    const QString projWin = windows(proj);
    write("plan.xml",
          "<NODE name=\"\\\\ATLAS\">\n<DESTINATION path=\"" + projWin.toUtf8() + "\">\n</DESTINATION>\n</NODE>\n");
    load(file("plan.xml"));

    const QString folder = "\\C$" + projWin.mid(2) + "\\";
    EXPECT_EQ(plan(), (QStringList{atlas, atlas + "|" + folder, atlas + "|" + folder + "|" + projWin + "\\a.txt"}));
    // The reason differs from the one for a link back to the expanded folder itself, so the log
    // tells the two apart.
    EXPECT_TRUE(history().contains("Not expanded, a link to a folder outside the expanded folder: " + projWin + "\\up"));
}

TEST_F(ConfigurationTest, AbortStopsTheLoadBeforeItsNextLine)
{
    QByteArray text;
    // Forty nodes of five lines each, enough for the load to be stopped while many are still
    // unread.
    for (int i = 0; i < 40; ++i)
        text += "<NODE name=\"\\\\NODE" + QByteArray::number(i) +
                "\">\n<DESTINATION path=\"\\C$\\\">\n<SOURCE>Z:\\a.txt</SOURCE>\n</DESTINATION>\n</NODE>\n";
    write("long.xml", text);
    // Abort is pressed once the load has added its first node.
    QTimer abort;
    // An interval of 0 fires each time events are processed, so the handler gets its turn only
    // because the load processes events while it runs.
    abort.setInterval(0);
    QObject::connect(&abort, &QTimer::timeout, [&] {
        // Waiting for the first node makes sure there is something to keep, and a visible Abort
        // button shows that the load is still going on.
        if (form->lstSelected->count() > 0 && !form->cmdAbort->isHidden()) {
            form->cmdAbort->click();
            abort.stop();
        }
    });
    // Has to start before load(), which returns only when the command is over.
    abort.start();
    load(file("long.xml"));
    // The timer stops only in the branch that clicks Abort, so an inactive timer proves that the
    // button was pressed.
    EXPECT_FALSE(abort.isActive());
    // How many nodes get in depends on when the click comes, so only the bounds are checked: some,
    // but not all.
    EXPECT_LT(selected().size(), 40);
    EXPECT_GE(selected().size(), 1);
    // The request must be cleared at the end, or it would still stand for the next command.
    EXPECT_FALSE(state().AbortRequested);
    EXPECT_TRUE(form->cmdAbort->isHidden());
    EXPECT_TRUE(form->DestFrame->isEnabled());
    const qsizetype n = selected().size();
    // The ending follows the count: one node gives "Loaded 1 Node." and 5 would give "Loaded 5
    // Nodes."
    EXPECT_TRUE(history().endsWith(QString("Loaded %1 Node%2.").arg(n).arg(n == 1 ? "" : "s")));
    expectConsistent();
}

}  // namespace
