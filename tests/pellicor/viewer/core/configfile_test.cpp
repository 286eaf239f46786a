// The configuration file's text: what the writer writes, what the reader
// takes and refuses, and the file operations under it.
#include <QLocale>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/qtprint.h"
#include "corefiles.h"
#include "pellicor/viewer/core/configfile.h"
#include "pellicor/viewer/core/filename.h"
#include "pellicor/localzone.h"
#include "pellicor/viewer/core/valuetext.h"
#include "platform/core/quote.h"
#include "platform/core/winerror.h"

using namespace pellicor::viewer;

using namespace configfile;

namespace {

// Stands in for the function that turns a path into the key by which the reader finds duplicates.
// Folding to upper case makes "a.log" and "A.LOG" one key, which the duplicate case below relies
// on.
QString keyAsGiven(const QString& path)
{
    return path.toUpper();
}

// Lets the tests spell file text with plain "\n" and compare it with CRLF bytes. It works on a
// copy because replace changes the string in place. The text must not hold "\r\n" already, or the
// result would have "\r\r\n".
QByteArray crlf(const QString& text)
{
    return QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toUtf8();
}

// The configuration shared by the writer test and the round trip. Both depend on its exact shape,
// two rows in the first window and none in the second, so a change here moves the expected text,
// the step count and the step indexes.
Configuration twoWindows()
{
    Configuration configuration;
    // In order: colour, top, left, height, width, window state. The writer puts the colour out in
    // decimal, so 0xE0E0E0 appears as 14737632.
    configuration.frame = {0xE0E0E0, 1215, 2430, 7560, 10125, 0};
    Window first;
    first.file = QStringLiteral("C:\\Logs\\copy.log");
    first.poll = 750;
    // As a signed 32-bit number this is 2147483653 - 4294967296 = -2147483643, the value expected
    // in the file.
    first.backColor = 0x80000005u;  // a system colour: written negative
    first.foreColor = 0x0000FF;
    first.font = QStringLiteral("Courier New");
    first.fontSize = 10;
    // The half shows that sizes keep their fraction on the way out and back, unlike FontSize and
    // Poll, which are read as whole numbers.
    first.height = 3015.5;
    first.width = 6945;
    first.top = 0;
    first.left = -300;
    first.windowState = 2;
    // A row lists its text, command, start, end and sub char, whereas the file puts the sub char
    // before the start. The second row has an "=" in its text and leaves the command and sub char
    // empty, so both must still get their own lines.
    first.filters = {
        {QStringLiteral("ERROR"), QStringLiteral("notify \"%%\""), QDateTime(QDate(2026, 3, 7), QTime(9, 5, 0)),
         QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), QStringLiteral("%%")},
        {QStringLiteral("a=b"), QString(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
         QDateTime(QDate(2027, 1, 1), QTime(0, 0)), QString()},
    };
    // Colours are left unset here and are expected as 0 in the file. With no rows, the window's
    // block ends right after its WindowState line.
    Window second;
    second.file = QStringLiteral("Z:\\var\\log\\syslog");
    // Zero is a valid interval in a file, though the command line refuses it.
    second.poll = 0;
    second.font = QStringLiteral("DejaVu Sans Mono");
    second.fontSize = 12;
    second.bold = true;
    second.italic = true;
    second.height = 2000;
    second.width = 4000;
    second.top = 300;
    second.left = 300;
    second.windowState = 1;
    configuration.windows = {first, second};
    return configuration;
}

}  // namespace

TEST(ConfigFile, TheWriterWritesEveryLineInItsOrder)
{
    // The time of saving goes into the header just as passed in, while the path is put in upper
    // case for the closing line: "z:\a.pcr" becomes "[Z:\A.PCR]".
    const QByteArray written = write(twoWindows(), QStringLiteral("3/7/2026 9:05:00 AM"), QStringLiteral("z:\\a.pcr"));
    // The text is compared byte for byte, so the order of lines, the blank lines, the lower-case
    // "left" and the unpadded times all count. In a schedule only the month has two digits: 7
    // March is "03/7/2026".
    EXPECT_EQ(written, crlf(QStringLiteral("#--- PELLICOR CONFIGURATION FILE ---\n"
                                           "#\n"
                                           "#saved on: 3/7/2026 9:05:00 AM\n"
                                           "#\n"
                                           "\n"
                                           "MDI BackColor=14737632\n"
                                           "MDI Top=1215\n"
                                           "MDI Left=2430\n"
                                           "MDI Height=7560\n"
                                           "MDI Width=10125\n"
                                           "MDI WindowState=0\n"
                                           "\n"
                                           "#Monitors...\n"
                                           "\n"
                                           "Monitor=C:\\Logs\\copy.log\n"
                                           "Poll=750\n"
                                           "BackColor=-2147483643\n"
                                           "ForeColor=255\n"
                                           "Font=Courier New\n"
                                           "FontSize=10\n"
                                           "FontBold=False\n"
                                           "FontItalic=False\n"
                                           "Height=3015.5\n"
                                           "Width=6945\n"
                                           "Top=0\n"
                                           "left=-300\n"
                                           "WindowState=2\n"
                                           "Filter=ERROR\n"
                                           "Command=notify \"%%\"\n"
                                           "Sub Char=%%\n"
                                           "Start=03/7/2026 9:5:0\n"
                                           "End=12/31/2026 23:59:59\n"
                                           "Filter=a=b\n"
                                           "Command=\n"
                                           "Sub Char=\n"
                                           "Start=01/1/2026 0:0:0\n"
                                           "End=01/1/2027 0:0:0\n"
                                           "\n"
                                           "Monitor=Z:\\var\\log\\syslog\n"
                                           "Poll=0\n"
                                           "BackColor=0\n"
                                           "ForeColor=0\n"
                                           "Font=DejaVu Sans Mono\n"
                                           "FontSize=12\n"
                                           "FontBold=True\n"
                                           "FontItalic=True\n"
                                           "Height=2000\n"
                                           "Width=4000\n"
                                           "Top=300\n"
                                           "left=300\n"
                                           "WindowState=1\n"
                                           "\n"
                                           "[Z:\\A.PCR]\n"
                                           "\n")));
}

TEST(ConfigFile, WhatTheWriterWritesReadsBackStepByStep)
{
    const Configuration configuration = twoWindows();
    // Any words will do for the time and the path, since one ends up in a comment line and the
    // other in the bracketed last line, and neither yields a step.
    const Reading reading = read(write(configuration, QStringLiteral("now"), QStringLiteral("a.pcr")), keyAsGiven);
    ASSERT_TRUE(reading.banner);
    // The streamed text is evaluated only when the assertion fails, so the description is not
    // touched while there is no failure.
    ASSERT_FALSE(reading.failure) << reading.failure->description.toStdString();
    // Six frame lines, thirteen per window, five per row.
    ASSERT_EQ(reading.steps.size(), 6 + 13 + 2 * 5 + 13);
    EXPECT_EQ(reading.steps.at(0).key, Key::MdiBackColor);
    EXPECT_EQ(reading.steps.at(0).number, 0xE0E0E0);
    EXPECT_EQ(reading.steps.at(5).key, Key::MdiWindowState);
    const Step& monitor = reading.steps.at(6);
    EXPECT_EQ(monitor.key, Key::Monitor);
    EXPECT_EQ(monitor.text, QStringLiteral("C:\\Logs\\copy.log"));
    // Lines are counted from 1 and include comments and blanks: five header lines, six frame
    // lines, a blank, "#Monitors..." and another blank come before this one.
    EXPECT_EQ(monitor.line, 15);
    // The cast gives the signed value -2147483643. Compared without it, the expected number would
    // be the positive 2147483653.
    EXPECT_EQ(reading.steps.at(8).number, qint32(0x80000005u));  // BackColor, negative
    EXPECT_EQ(reading.steps.at(14).number, 3015.5);                // Height
    EXPECT_EQ(reading.steps.at(17).number, -300);                  // left
    // Steps follow the order of the file, so the first row is Filter at 19, Command at 20, Sub
    // Char at 21, Start at 22 and End at 23. The second row begins at 24.
    const Step& start = reading.steps.at(22);
    EXPECT_EQ(start.key, Key::Start);
    EXPECT_EQ(start.moment, QDateTime(QDate(2026, 3, 7), QTime(9, 5, 0)));
    EXPECT_EQ(reading.steps.at(23).moment, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(reading.steps.at(24).text, QStringLiteral("a=b"));
    EXPECT_TRUE(reading.steps.at(35).flag);  // FontBold of the second window
}

TEST(ConfigFile, ScheduleDateTimesAreMonthFirstWhateverTheLocale)
{
    // A default-constructed QLocale is the current default, kept here so that it can be put back.
    const QLocale before;
    // German dates put the day first and separate with dots, so text made or read through the
    // default locale would not match the expected strings.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(scheduleText(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 0))), QStringLiteral("03/7/2026 9:5:0"));
    EXPECT_EQ(readSchedule(QStringLiteral("03/7/2026 9:5:0")), QDateTime(QDate(2026, 3, 7), QTime(9, 5, 0)));
    // The default locale belongs to the whole process, so later tests would inherit the German one
    // without this. The checks above are EXPECTs, which do not leave the test early.
    QLocale::setDefault(before);

    const struct {
        const char* text;
        QDateTime moment;  // invalid: refused
    } cases[] = {
        {"12/31/2026 23:59:59", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))},
        {"3/7/2026 09:05:00", QDateTime(QDate(2026, 3, 7), QTime(9, 5))},
        {" 3/7/2026  9:05 ", QDateTime(QDate(2026, 3, 7), QTime(9, 5))},  // written by hand: no seconds
        {"3/7/2026", QDateTime(QDate(2026, 3, 7), QTime(0, 0))},           // a date alone is its midnight
        {"13/7/2026 1:0:0", {}},                                           // month first: no 13th month
        {"2/30/2026 1:0:0", {}},
        {"3/7/26 1:0:0", {}},  // a four-digit year
        {"3/7/2026 24:0:0", {}},
        {"3/7/2026 9", {}},
        {"3-7-2026 9:5:0", {}},
        {"3/7/2026 9:5:0 PM", {}},
        {"", {}},
        {"tomorrow", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> read = readSchedule(QString::fromLatin1(c.text));
        // A row with {} holds an invalid QDateTime, which stands for a refusal.
        if (c.moment.isValid()) {
            // An empty optional is unequal to any moment, so this also fails when the text is
            // wrongly refused.
            EXPECT_EQ(read, c.moment);
        } else {
            EXPECT_FALSE(read);
        }
    }
}

TEST(ConfigFile, TheReaderTakesLinesAsTheWriterAndHandsWriteThem)
{
    // The replacement after the text turns just the line end before "Command" into a lone LF.
    // Lines with an unknown key or a blank before the "=" must be passed over without a step and
    // without a failure.
    const QByteArray file = crlf(QStringLiteral("#--- PELLICOR CONFIGURATION FILE ---\n"
                                                "  # a comment after blanks\n"
                                                "\tMonitor=tab.log\n"  // a tab is no blank: an unknown key
                                                "monitor=C:\\a=b.log\n"  // any case; the path holds "="
                                                "Monitor =C:\\ignored.log\n"  // a blank before "=": no such key
                                                "  fontbold=tRUE  \n"
                                                "FontItalic=-1\n"
                                                "Font= Lucida Console\n"  // the value is not trimmed
                                                "FontSize=10.5\n"          // a half goes to the even number
                                                "Poll= 250 \n"
                                                "Filter=  padded  \n"
                                                "Sub Char= \n"
                                                "Command=run\n"
                                                "Height=1\n"
                                                "Unknown=what\n"
                                                "[C:\\A.PCR]\n"))
                                 .replace("\r\nCommand", "\nCommand");  // a lone LF ends a line as well
    const Reading reading = read(file, keyAsGiven);
    ASSERT_TRUE(reading.banner);
    ASSERT_FALSE(reading.failure) << reading.failure->description.toStdString();
    // Collects the keys in order, so that one comparison shows both what was taken and what was
    // skipped. Sixteen lines go in and ten steps come out.
    const QList<Key> keys = [&] {
        QList<Key> list;
        for (const Step& step : reading.steps)
            list << step.key;
        return list;
    }();
    EXPECT_EQ(keys, (QList<Key>{Key::Monitor, Key::FontBold, Key::FontItalic, Key::Font, Key::FontSize, Key::Poll,
                                Key::Filter, Key::SubChar, Key::Command, Key::Height}));
    // The line is split at its first "=" only, so the second one stays in the path.
    EXPECT_EQ(reading.steps.at(0).text, QStringLiteral("C:\\a=b.log"));
    EXPECT_TRUE(reading.steps.at(1).flag);
    // A flag may be a number as well as a word: -1 is not zero and therefore means true.
    EXPECT_TRUE(reading.steps.at(2).flag);
    EXPECT_EQ(reading.steps.at(3).text, QStringLiteral(" Lucida Console"));
    // 10.5 lies halfway between 10 and 11 and goes to the even 10.
    EXPECT_EQ(reading.steps.at(4).number, 10);
    EXPECT_EQ(reading.steps.at(5).number, 250);
    // Blanks around a filter's text are dropped, while the font name above keeps its leading one.
    EXPECT_EQ(reading.steps.at(6).text, QStringLiteral("padded"));
    EXPECT_EQ(reading.steps.at(7).text, QString());
    EXPECT_EQ(reading.steps.at(8).line, 13);
}

TEST(ConfigFile, AnEmptyFileOrAnotherFirstLineIsNoConfiguration)
{
    // An empty file is told apart from one with a wrong first line: the first sets empty, the
    // second leaves both empty and banner false.
    EXPECT_TRUE(read({}, keyAsGiven).empty);
    const char* const notBanners[] = {
        "#--- pellicor configuration file ---\r\n",   // case counts
        " #--- PELLICOR CONFIGURATION FILE ---\r\n",  // so do blanks
        "\r\n#--- PELLICOR CONFIGURATION FILE ---\r\n",
    };
    for (const char* bytes : notBanners) {
        SCOPED_TRACE(bytes);
        const Reading reading = read(QByteArray(bytes), keyAsGiven);
        EXPECT_FALSE(reading.empty);
        EXPECT_FALSE(reading.banner);
        EXPECT_TRUE(reading.steps.isEmpty());
    }
    // The banner alone, even without a line end, is an empty configuration.
    const Reading bare = read("#--- PELLICOR CONFIGURATION FILE ---", keyAsGiven);
    EXPECT_TRUE(bare.banner);
    EXPECT_FALSE(bare.failure);
    EXPECT_TRUE(bare.steps.isEmpty());
}

TEST(ConfigFile, TheFirstLineThatFailsIsNamedAndNothingIsTaken)
{
    // The head already holds two good lines, a frame value and a window. They make the check for
    // empty steps below meaningful, because both would have given a step if reading had gone on to
    // the end.
    const QString head = QStringLiteral("#--- PELLICOR CONFIGURATION FILE ---\nMDI Top=15\nMonitor=a.log\n");
    // Each row pairs a bad line with its error number. A value can fail in three ways: it is no
    // number, it does not fit 32 bits, or it is a number outside its range. So "Poll=65536" is an
    // invalid property value, while "ForeColor=4294967295" exceeds the signed limit of 2147483647
    // and is an overflow.
    const struct {
        const char* why;
        QString rest;  // after the head: the failing line is line 4
        int number;
        const char* part;  // of the description
    } cases[] = {
        {"a number that is none", "Poll=soon", valuetext::TypeMismatch, "not a number"},
        {"an empty number", "BackColor=", valuetext::TypeMismatch, "not a number"},
        {"a poll beyond the timer", "Poll=65536", valuetext::InvalidPropertyValue, "outside 0 to 65535"},
        {"a negative poll", "Poll=-1", valuetext::InvalidPropertyValue, "outside 0 to 65535"},
        {"a colour beyond 32 bits", "ForeColor=4294967295", valuetext::Overflow, "32-bit"},
        {"a window state", "WindowState=3", valuetext::InvalidPropertyValue, "outside 0 to 2"},
        {"a frame state", "MDI WindowState=-1", valuetext::InvalidPropertyValue, "outside 0 to 2"},
        {"a negative size", "Width=-5", valuetext::InvalidPropertyValue, "outside 0 to"},
        {"a font size of none", "FontSize=0", valuetext::InvalidPropertyValue, "outside 1 to 1638"},
        {"a flag", "FontBold=yes", valuetext::TypeMismatch, "neither True nor False"},
        {"a schedule", "Filter=x\nStart=31/12/2026 1:0:0", valuetext::TypeMismatch, "MM/d/yyyy h:m:s"},
        {"a command before any filter", "Command=run", NoCurrentObject, "\"Filter=\""},
        {"an end before any filter", "End=1/1/2026 0:0:0", NoCurrentObject, "\"Filter=\""},
        // The rows of the window before are not the new window's.
        {"a command of a new window before its first filter", "Filter=x\nCommand=a\nMonitor=b.log\nCommand=run",
         NoCurrentObject, "\"Filter=\" line of its window"},
        {"a sub char of a new window before its first filter", "Filter=x\nMonitor=b.log\nPoll=5\nSub Char=%%",
         NoCurrentObject, "\"Filter=\" line of its window"},
        {"a start of a new window before its first filter", "Filter=x\nMonitor=b.log\nStart=03/7/2026 9:5:0",
         NoCurrentObject, "\"Filter=\" line of its window"},
        {"a path listed twice, in other letters", "Monitor=A.LOG", DuplicateKeyError, "(line 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A valid window follows the bad line. It must neither hide the failure nor appear among
        // the steps.
        const Reading reading = read((head + c.rest + QStringLiteral("\nMonitor=later.log\n")).toUtf8(), keyAsGiven);
        // Without a failure there is nothing to look into below, so the test stops here.
        ASSERT_TRUE(reading.failure);
        EXPECT_EQ(reading.failure->number, c.number);
        EXPECT_TRUE(reading.failure->description.contains(QString::fromUtf8(c.part)))
            << reading.failure->description.toStdString();
        // In a row of several lines, only the last one is at fault. The lines before it set the
        // scene, such as a window with a filter followed by a new window without one.
        const QString lastLine = c.rest.split(QLatin1Char('\n')).last();
        const qsizetype lineNumber = 3 + c.rest.count(QLatin1Char('\n')) + 1;
        EXPECT_TRUE(reading.failure->description.endsWith(QStringLiteral("\r\nLine %1: ").arg(lineNumber) + lastLine))
            << reading.failure->description.toStdString();
        // All or nothing: a caller never gets the steps that were good up to the failure.
        EXPECT_TRUE(reading.steps.isEmpty());
    }

    // Window lines before any window.
    for (const char* line : {"Poll=5", "Filter=x", "left=0", "WindowState=0"}) {
        SCOPED_TRACE(line);
        // The line under test is the last and has no line end, so it must be read all the same. A
        // frame line before it does not count as a window.
        const Reading reading =
            read(QByteArray("#--- PELLICOR CONFIGURATION FILE ---\r\nMDI Top=0\r\n") + line, keyAsGiven);
        ASSERT_TRUE(reading.failure);
        // The number is the same as for a row line without its filter. Only the description tells
        // which line is missing, here "Monitor=".
        EXPECT_EQ(reading.failure->number, NoCurrentObject);
        EXPECT_TRUE(reading.failure->description.contains(QStringLiteral("\"Monitor=\"")));
    }
}

TEST(ValueText, WholeNumbersFlagsAndTheirFailures)
{
    using namespace valuetext;
    // The range in these cases is 0 to 65535. Halves go to the even neighbour, so 10.5 gives 10
    // but 11.5 gives 12. 70000 fits 32 bits and is merely out of range, whereas 3000000000 does
    // not fit and is an overflow.
    const struct {
        const char* text;
        qint64 value;
        int error;
    } cases[] = {
        {"2000", 2000, 0},     {" 42 ", 42, 0},         {"10.5", 10, 0},   {"11.5", 12, 0},
        {"0", 0, 0},           {"65535", 65535, 0},     {"-1", 0, InvalidPropertyValue},
        {"70000", 0, InvalidPropertyValue},             {"abc", 0, TypeMismatch},
        {"", 0, TypeMismatch}, {"1,000", 0, TypeMismatch}, {"inf", 0, TypeMismatch},
        {"3000000000", 0, Overflow},                    {"-3000000000", 0, Overflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Converted converted = wholeNumber(QString::fromLatin1(c.text), 0, 65535);
        EXPECT_EQ(converted.error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(converted.value, c.value);
        } else {
            // A refusal must quote the text it refused, so that the user can find it.
            EXPECT_TRUE(converted.description.contains(QString::fromLatin1(c.text)));
        }
    }
    // The words count in any case and with blanks around them. A number is on unless it is zero,
    // so 2.5 is on.
    const struct {
        const char* text;
        bool on;
        bool ok;
    } flags[] = {{"True", true, true},  {"false", false, true}, {" TRUE ", true, true}, {"-1", true, true},
                 {"0", false, true},    {"2.5", true, true},    {"yes", false, false},  {"", false, false}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.text);
        const Converted converted = flag(QString::fromLatin1(f.text));
        EXPECT_EQ(converted.ok(), f.ok);
        // The value means something only when the conversion succeeded, so a refused text is not
        // checked for on or off.
        if (f.ok) {
            EXPECT_EQ(converted.value != 0, f.on);
        }
    }
}

TEST(ConfigFile, AFileIsReadWholeAndReplacedAtOnce)
{
    TempFolder folder;
    const QString path = folder.path("a.pcr");
    TempFolder::write(path, "old");
    ::chmod(QFile::encodeName(path).constData(), 0640);

    // The new text differs from "old" in length and content, so leftovers of the earlier file
    // would show in the comparison below.
    const QByteArray text = Banner.toUtf8() + "\r\nMonitor=a.log\r\n";
    ASSERT_FALSE(writeFile(path, text).failed());
    QByteArray bytes;
    ASSERT_FALSE(readFile(path, &bytes, path).failed());
    EXPECT_EQ(bytes, text);
    // Replacing the file must keep its mode, 0640 as set above. Qt reports the rights of the owner
    // and of the current user separately, hence both pairs of flags. The mask covers the four
    // groups of owner, user, group and others.
    EXPECT_EQ(QFile(path).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                      QFile::WriteUser | QFile::ReadGroup);
    EXPECT_EQ(QDir(folder.root()).entryList(QDir::Files), QStringList{"a.pcr"});  // no work file left

    // A folder that cannot be written keeps the old file and says why.
    const QString locked = folder.path("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    // The file is put in place before the folder loses its write permission, because afterwards no
    // new entry could be made in it.
    TempFolder::write(locked + "/b.pcr", Banner.toUtf8() + "\r\n#kept");
    ::chmod(QFile::encodeName(locked).constData(), 0500);
    // Mode 0500 still lets the owner enter and list the folder but not add or rename entries. The
    // result is kept and checked only after the mode is back at 0700, so no failed check can leave
    // the folder locked.
    const FileError refused = writeFile(locked + "/b.pcr", "lost");
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    // Root is not held back by the permission bits, so the write may succeed for it and nothing is
    // expected then.
    if (::geteuid() != 0) {
        EXPECT_TRUE(refused.failed());
        EXPECT_FALSE(refused.description.isEmpty());
        ASSERT_FALSE(readFile(locked + "/b.pcr", &bytes, path).failed());
        EXPECT_EQ(bytes, Banner.toUtf8() + "\r\n#kept");
    }

    // Reading: missing, a folder, a pipe (never waited on).
    EXPECT_EQ(readFile(folder.path("missing.pcr"), &bytes, path).number, ENOENT);
    EXPECT_TRUE(readFile(folder.root(), &bytes, path).failed());
    const QString fifo = folder.path("pipe.pcr");
    // No one writes to this pipe. A plain blocking open for reading would wait for a writer, and
    // the test would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const FileError pipe = readFile(fifo, &bytes, fifo);
    // The pipe is refused for its type, with a number of its own and a text that says so.
    EXPECT_EQ(pipe.number, EINVAL);
    EXPECT_TRUE(pipe.description.contains(QStringLiteral("Not a regular file")));
}

TEST(ConfigFile, AFileIsReadNoFurtherThanItsFirstLineUnlessItIsAConfigurationOfABoundedSize)
{
    TempFolder folder;
    const QByteArray banner = Banner.toUtf8();
    // Files of any size, most of them sparse: what is read of them, and what
    // the reader makes of that.
    const struct {
        const char* why;
        QByteArray head;
        // Zero means that the file is just its head. Otherwise the file grows to this size.
        qint64 size;          // the file's size: the head, then zeros
        bool readWhole;       // all of it is read
        int number;           // the failure's, or 0
        bool banner;          // the reader finds the banner
    } cases[] = {
        {"an empty file", "", 0, true, 0, false},
        {"a configuration", banner + "\r\nMonitor=a.log\r\n", 0, true, 0, true},
        {"the banner alone, without a line end", banner, 0, true, 0, true},
        {"the banner after a byte-order mark", "\xEF\xBB\xBF" + banner + "\n", 0, true, 0, true},
        {"a configuration of the largest size read", banner + "\r\n", MaxFileSize, true, 0, true},
        // A log picked by mistake, however large: its first bytes are enough.
        {"a large log", "2026-03-07 09:05:00 started\r\n", qint64(512) << 20, false, 0, false},
        {"a longer first line", banner + "X\r\n", qint64(64) << 20, false, 0, false},
        {"another first line", "#--- PELLICOR CONFIGURATION\r\n", 100, false, 0, false},
        // The banner on a file far larger than any configuration: refused, with its reason.
        {"a configuration a byte too large", banner + "\r\n", MaxFileSize + 1, false, platform::winerror::FileTooLarge,
         true},
        {"a configuration of 512 MiB", banner + "\r\n", qint64(512) << 20, false, platform::winerror::FileTooLarge,
         true},
    };
    // All rows use the same file name, one after the other. Each decides between three outcomes:
    // refused for its size, read whole, or read only as far as needed to see that the first line
    // is not the banner.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = folder.path(QStringLiteral("file.pcr"));
        TempFolder::write(path, c.head);
        // Growing a file with truncate fills it with zeros, which usually take no disk space, so
        // even 512 MiB costs next to nothing. It is done only for sizes beyond the head, as a
        // smaller one would cut the head off.
        if (c.size > c.head.size())
            ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(c.size)), 0);
        QByteArray bytes;
        // The last argument is the name used in messages. It differs from the real path here, so
        // the check below shows which of the two the user sees.
        const FileError error = readFile(path, &bytes, QStringLiteral("Z:\\big.pcr"));
        EXPECT_EQ(error.number, c.number);
        if (c.number != 0) {
            // 16777216 bytes are 16 × 1024 × 1024. One byte more is enough for the refusal, while
            // a file of exactly the largest size is read.
            EXPECT_EQ(error.description, QStringLiteral("Z:\\big.pcr is larger than 16777216 bytes."));
            // A refused file hands over nothing, not even the first line that was looked at.
            EXPECT_TRUE(bytes.isEmpty());
            continue;
        }
        if (c.readWhole) {
            // For rows of size zero the head is the longer of the two, so its own length is
            // expected.
            EXPECT_EQ(bytes.size(), std::max<qint64>(c.size, c.head.size()));
            EXPECT_TRUE(bytes.startsWith(c.head));
            if (c.size > c.head.size())
                continue;  // what the reader makes of a whole file is told above
        } else {
            // The banner has 36 bytes, so at most 40 may be read. In the smallest such case the
            // file has 100 bytes, and the large log is cut short in the same way.
            EXPECT_LE(bytes.size(), banner.size() + 4);
        }
        // The few bytes read of a foreign file must still be enough for the reader to say that it
        // is neither empty nor a configuration.
        const Reading reading = read(bytes, keyAsGiven);
        EXPECT_EQ(reading.empty, c.head.isEmpty());
        EXPECT_EQ(reading.banner, c.banner);
    }
}

TEST(ConfigFile, ALineThatIsNotUtf8IsReadInTheEightBitCodePage)
{
    // The two lines hold the same letter in two encodings. The byte E9 followed by a dot is not
    // valid UTF-8, so that line falls back to the code page. C3 A9 is valid and is read as UTF-8.
    // Since both stand in one file, the choice has to be made line by line.
    const QByteArray file = "#--- PELLICOR CONFIGURATION FILE ---\r\n"
                            "Monitor=C:\\Logs\\caf\xe9.log\r\n"            // written on Windows
                            "Monitor=C:\\Logs\\caf\xc3\xa9-utf8.log\r\n";  // written here
    const Reading reading = read(file, keyAsGiven);
    ASSERT_FALSE(reading.failure);
    ASSERT_EQ(reading.steps.size(), 2);
    EXPECT_EQ(reading.steps.at(0).text, QStringLiteral("C:\\Logs\\caf\u00e9.log"));
    EXPECT_EQ(reading.steps.at(1).text, QStringLiteral("C:\\Logs\\caf\u00e9-utf8.log"));
}

TEST(ConfigFile, AScheduleTimeThatTheLocalClockSkipsIsRefusedWithItsLine)
{
    // Clocks in this zone go from 2:00 to 3:00 on 29 March 2026.
    const LocalZone zone("Europe/Berlin");
    // In January this zone is one hour, or 3600 seconds, ahead of UTC. Without its rules no hour
    // would be skipped, and the checks below would fail for a misleading reason, so the test stops
    // here.
    ASSERT_EQ(LocalZone::offsetAt(QDate(2026, 1, 15), QTime(12, 0)), 3600) << "the zone's rules are not installed";
    // The gap starts at 2:00:00 itself and ends just before 3:00:00. The four checks take a time
    // inside it, its first second, the second before it and the first one after it.
    EXPECT_FALSE(readSchedule(QStringLiteral("03/29/2026 2:30:0")));
    EXPECT_FALSE(readSchedule(QStringLiteral("03/29/2026 2:0:0")));
    EXPECT_EQ(readSchedule(QStringLiteral("03/29/2026 1:59:59")), QDateTime(QDate(2026, 3, 29), QTime(1, 59, 59)));
    EXPECT_EQ(readSchedule(QStringLiteral("03/29/2026 3:0:0")), QDateTime(QDate(2026, 3, 29), QTime(3, 0)));
    // The hour that comes twice in autumn is a moment all the same.
    EXPECT_TRUE(readSchedule(QStringLiteral("10/25/2026 2:30:0")));

    for (const char* key : {"Start", "End"}) {
        SCOPED_TRACE(key);
        const QString line = QString::fromLatin1(key) + QStringLiteral("=03/29/2026 2:30:0");
        const Reading reading = read(crlf(QStringLiteral("#--- PELLICOR CONFIGURATION FILE ---\nMonitor=a.log\n"
                                                         "Filter=x\nStart=03/29/2026 1:0:0\nEnd=03/30/2026 1:0:0\n") +
                                          line + QStringLiteral("\n")),
                                     keyAsGiven);
        ASSERT_TRUE(reading.failure);
        // The number is that of a schedule that cannot be read at all. The description tells the
        // two apart.
        EXPECT_EQ(reading.failure->number, valuetext::TypeMismatch);
        EXPECT_TRUE(reading.failure->description.contains(QStringLiteral("the clock skips")))
            << reading.failure->description.toStdString();
        EXPECT_TRUE(reading.failure->description.endsWith(QStringLiteral("\r\nLine 6: ") + line))
            << reading.failure->description.toStdString();
        EXPECT_TRUE(reading.steps.isEmpty());
    }
}

TEST(ConfigFile, AVeryLongFailingLineIsNamedAndQuotedInPart)
{
    const QString head = QStringLiteral("#--- PELLICOR CONFIGURATION FILE ---\nMonitor=a.log\nFilter=x\n");
    // A million digits go far beyond what a double can hold, about 1.8e308. Such a number is
    // expected as a type mismatch, not as the overflow that 3000000000 gives.
    const QString huge(1'000'000, QLatin1Char('7'));
    const QString words(1'000'000, QLatin1Char('w'));
    const struct {
        const char* why;
        QString line;  // line 4
        int number;
    } cases[] = {
        {"a number beyond every range", QStringLiteral("Poll=") + huge, valuetext::TypeMismatch},
        {"a number that is none", QStringLiteral("Height=") + words, valuetext::TypeMismatch},
        {"a flag that is none", QStringLiteral("FontBold=") + words, valuetext::TypeMismatch},
        {"a schedule that is none", QStringLiteral("Start=") + words, valuetext::TypeMismatch},
        {"a window line before its window", QStringLiteral("Command=") + words, NoCurrentObject},
        {"a path longer than any file's", QStringLiteral("Monitor=") + words, BadFileName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QString file = head + c.line + QStringLiteral("\n");
        // A command fails for its place only if no filter comes before it, so this case gets a
        // head without one. "Poll=5" takes the filter's line and keeps the long line at number 4.
        if (c.number == NoCurrentObject)
            file = QStringLiteral("#--- PELLICOR CONFIGURATION FILE ---\nMonitor=a.log\nPoll=5\n") + c.line;
        const Reading reading = read(crlf(file), keyAsGiven);
        ASSERT_TRUE(reading.failure);
        EXPECT_EQ(reading.failure->number, c.number);
        const QString& description = reading.failure->description;
        // The limit holds for the whole message, which may quote the value as well as the line.
        // Without shortening it would run to a million characters or more.
        EXPECT_LT(description.size(), 4 * platform::text::QuoteLimit) << description.left(300).toStdString();
        // The start of the line is kept, with its key, so that it can be found in the file.
        EXPECT_TRUE(description.contains(QStringLiteral("\r\nLine 4: ") + c.line.left(100)))
            << description.left(300).toStdString();
        // How long the line is, so that the user knows what was left out.
        EXPECT_TRUE(description.contains(QLocale::system().toString(c.line.size())))
            << description.right(300).toStdString();
    }
}

TEST(ConfigFile, AMonitorPathIsAtMostAsLongAsAFilesPath)
{
    const QString head = QStringLiteral("#--- PELLICOR CONFIGURATION FILE ---\nMonitor=");
    // The limit itself is still allowed. One character more, below, is refused, so an off-by-one
    // in either direction shows.
    const Reading longest = read(crlf(head + QString(MaxPathLength, QLatin1Char('p')) + QStringLiteral("\n")), keyAsGiven);
    EXPECT_FALSE(longest.failure);
    ASSERT_EQ(longest.steps.size(), 1);
    const Reading beyond = read(crlf(head + QString(MaxPathLength + 1, QLatin1Char('p')) + QStringLiteral("\n")), keyAsGiven);
    ASSERT_TRUE(beyond.failure);
    // The same number as for the path of a million characters above: a path that is too long is a
    // bad file name, not a type mismatch.
    EXPECT_EQ(beyond.failure->number, BadFileName);
    EXPECT_TRUE(beyond.failure->description.contains(QStringLiteral("\r\nLine 2: Monitor=ppp")));
}
