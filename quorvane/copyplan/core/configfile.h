#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "quorvane/copyplan/core/copyplan.h"

// The configuration file: one copy plan with the window's background colour
// and the three run options, as lines of tagged elements that look like XML
// but are written and read line by line:
//
//   <!-- QUORVANE CONFIGURATION FILE                     ... -->   five banner
//   <!--      Version:        1.0.0                      ... -->   lines, each
//   <!--      Saved on:       <date> By: <user> On Node: <node> -->  104 wide
//   <!--      Source Files:   <count>                    ... -->
//   <!--      Selected Nodes: <count>                    ... -->
//   <Quorvane version="1.0.0">
//   TAB<NODE name="\\ATLAS">                      one per node, in copy order
//   TAB TAB<DESTINATION path="\C$\Data\">         its folders, sorted
//   TAB TAB TAB<SOURCE>Z:\home\ann\a.txt</SOURCE> each folder's sources, sorted
//   TAB TAB</DESTINATION>
//   TAB</NODE>
//   TAB<OPTIONS>
//   TAB TAB<BACKGROUND>16777215</BACKGROUND>      a Windows colour, signed
//   TAB TAB<CREATE_REMOTE_BACKUPS>False</CREATE_REMOTE_BACKUPS>
//   TAB TAB<DELETE_DESTINATION_FILES>False</DELETE_DESTINATION_FILES>
//   TAB TAB<MONITOR_QUORVANE_LOGS>False</MONITOR_QUORVANE_LOGS>
//   TAB</OPTIONS>
//   </Quorvane>
//
// Every line ends with CR LF; text is UTF-8 (a line that is not valid UTF-8
// is read as Latin-1, so a file written on Windows loads as it is). Nothing
// is escaped: the plan refuses the paths that would break a line.
namespace copyplan {

// The three run options, in the order the file holds them.
struct RunOptions {
    bool createRemoteBackups = false;
    bool deleteDestinationFiles = false;
    bool monitorLogs = false;
};

// What the banner lines say.
struct Banner {
    QString version;   // "1.0.0"
    QString savedOn;   // the date and time of saving
    QString user;      // who saved
    QString node;      // on which computer
    QString sourceCount;    // the counts as the user reads numbers
    QString selectedNodes;
};

// The texts of the five banner lines without "<!-- " or "<!--      " in
// front and " -->" behind (the history log shows them on saving).
QStringList bannerTexts(const Banner& banner);

// The whole file for a plan.
QByteArray writeConfiguration(const CopyPlan& plan, std::int32_t background, const RunOptions& options,
                              const Banner& banner);

// One step of reading a configuration file.
struct ConfigStep {
    enum class Kind {
        End,                // no more lines
        Node,               // a NODE element: `name` (in capitals) becomes the current node
        Destination,        // a DESTINATION element opens: `path`
        Source,             // a SOURCE element: `path` goes to `node`, folder `folder`
        ExpandFolder,       // a DESTINATION without sources closed that names a local folder
                            // (`path`): its files become sources of `node`
        EmptyFolder,        // a DESTINATION without sources closed: folder `folder` of `node`
        Options,            // the OPTIONS element
        Background,         // `colour`
        Option,             // `option` (0 backups, 1 delete, 2 monitor logs) is `checked`
        Text,               // a line the reader does not use: `line` goes to the history log
        ExpectedTag,        // inside a DESTINATION, a line that is neither SOURCE nor its end
        Invalid,            // a line that can't be read: `error` says why
    };
    Kind kind = Kind::End;
    QString line;    // the line as read, without CR, LF, TAB and NUL
    QString node;    // the current node (Source, ExpandFolder, EmptyFolder)
    QString folder;  // the destination folder (Source, EmptyFolder)
    QString path;    // Node: the name; Destination, ExpandFolder: the path; Source: the source
    std::int32_t colour = 0;
    int option = 0;
    bool checked = false;
    QString error;
};

// Reads the lines of a configuration file one step at a time.
//
// Lines are taken as they come: tags are found anywhere in a line (letter
// case counts), values are read from a NODE or DESTINATION line between its
// first double quote and the next (blanks trimmed), from a SOURCE line between
// its first ">" and the next "<" (trimmed), from an option line the same way
// (not trimmed; "TRUE" in any case checks it), from BACKGROUND as a 32-bit
// whole number. Blank lines are skipped (their blanks go in front of the next
// line). Banners, end tags and unknown lines come back as Text. A SOURCE line
// after a DESTINATION's end goes to the last DESTINATION's folder.
//
// Refused as Invalid (a plan would otherwise be loaded other than written): a
// node name or a folder text or source path the plan refuses, a value without
// its closing quote or "<", a BACKGROUND that is not a 32-bit whole number, a
// DESTINATION or SOURCE before any NODE, and a SOURCE before any DESTINATION.
//
// At the end of the file, also refused as Invalid (the last step before End):
// a file without a line that is not blank; a file none of whose lines is a
// line of a plan (a NODE, DESTINATION, SOURCE, OPTIONS, BACKGROUND or option
// element, or the root element "<Quorvane ...>"); and a file that ends inside
// an element it opened: a DESTINATION, a NODE, an OPTIONS block or the root
// element whose end line never came, as in a file cut short (`line` is then
// the element's first line). The root element's end closes the NODE and the
// OPTIONS block it holds; a file without a root element (as written by hand)
// needs none, nor an OPTIONS block.
class ConfigReader {
public:
    // isLocalFolder tells whether a DESTINATION path names an existing local
    // folder; such a DESTINATION without SOURCE lines is expanded.
    explicit ConfigReader(const QByteArray& file, std::function<bool(const QString&)> isLocalFolder = {});

    ConfigStep next();
    // The number of the line the last step came from (from 1).
    qsizetype lineNumber() const { return lineNumber_; }

private:
    // An element opened and not yet ended: its first line and where it is.
    struct OpenElement {
        bool open = false;
        QString line;
        qsizetype lineNumber = 0;
    };

    ConfigStep read(const QString& line);
    ConfigStep closeDestination(const QString& line);
    bool nextLine(QString* line);
    // The step after the last line: End, or Invalid when the file is not whole.
    ConfigStep endOfFile();
    void openElement(OpenElement* element, const QString& line);
    // Follows the plan's elements as a line of the kind read opens and ends them.
    void followElements(const QString& line, ConfigStep::Kind kind);

    QByteArray file_;
    qsizetype offset_ = 0;
    qsizetype lineNumber_ = 0;
    std::function<bool(const QString&)> isLocalFolder_;
    QString pendingBlanks_;
    QString currentNode_;
    QString openDestination_;  // empty when none is open
    bool destinationOpen_ = false;
    bool openHasSources_ = false;
    QString lastDestination_;
    bool anyDestination_ = false;
    OpenElement root_;
    OpenElement node_;
    OpenElement options_;
    OpenElement destination_;
    QString lastLine_;          // the last line read that is not blank
    bool anyText_ = false;      // a line that is not blank was read
    bool anyPlanLine_ = false;  // a line of a plan was read
    bool ended_ = false;        // the end of the file was said
};

// The argument text of an unattended run: the program's arguments joined by
// blanks with every double quote removed (a path with blanks needs no
// quotes). Empty when the program runs interactively.
QString configurationArgument(const QStringList& arguments);

// The exit status of an unattended run.
enum UnattendedExit : int {
    RunCompleted = 0,          // the run ended without an error entry in the event log
    RunFailed = 1,             // a step failed: its error entry is in the event log
    ConfigurationMissing = 2,  // the configuration file does not exist or can't be read
    ConfigurationInvalid = 3,  // the configuration file can't be parsed
};

}  // namespace copyplan
