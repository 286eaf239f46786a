#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "pellicor/viewer/core/tailfollower.h"

// The viewer's configuration file (".pcr"): a text file of CR LF lines, the
// banner first, then "Key=value" lines for the frame and, window after
// window, for each followed file with its view settings and filters.
// Colours are colour values as signed 32-bit decimals, positions and sizes
// twips, schedules date-times in the form "MM/d/yyyy h:m:s" whatever the
// locale, so that a file made on another machine reads the same.
namespace pellicor::viewer::configfile {

inline const QString Banner = QStringLiteral("#--- PELLICOR CONFIGURATION FILE ---");

// One filter of a window: what the file keeps of it.
struct Filter {
    QString filter;
    QString command;
    QDateTime start;  // an invalid one is not written
    QDateTime end;
    QString subCharacters;
};

struct Window {
    QString file;
    int poll = 0;
    std::uint32_t backColor = 0;
    std::uint32_t foreColor = 0;
    QString font;
    int fontSize = 10;
    bool bold = false;
    bool italic = false;
    double height = 0;
    double width = 0;
    double top = 0;
    double left = 0;
    int windowState = 0;  // 0 normal, 1 minimised, 2 maximised
    QList<Filter> filters;
};

struct Frame {
    std::uint32_t backColor = 0;
    double top = 0;
    double left = 0;
    double height = 0;
    double width = 0;
    int windowState = 0;
};

struct Configuration {
    Frame frame;
    QList<Window> windows;
};

// The file's text: every line as the writer writes it. savedOnText is the
// saving time as the comment of the third line shows it; currentFile names
// the file in the closing line.
QByteArray write(const Configuration& configuration, const QString& savedOnText, const QString& currentFile);

// A schedule date-time as the file writes it: 7 March 2026 09:05:00 is "03/7/2026 9:5:0".
QString scheduleText(const QDateTime& moment);
// Reads a schedule date-time, month first; no value when the text is not one,
// or names a time of day that the local clock skips on its day.
std::optional<QDateTime> readSchedule(const QString& text);

// ---- Reading ---------------------------------------------------------------
// The keys a line can carry, as the reader acts on them.
enum class Key {
    MdiBackColor, MdiTop, MdiLeft, MdiHeight, MdiWidth, MdiWindowState,
    Monitor, Poll, BackColor, ForeColor, Font, FontSize, FontBold, FontItalic,
    Height, Width, Top, Left, WindowState,
    Filter, Command, SubChar, Start, End,
};

// One key line, its value read and checked.
struct Step {
    Key key = Key::Monitor;
    qsizetype line = 0;    // from 1
    QString text;          // Monitor, Font: the value; Filter, Command, Sub Char: trimmed
    double number = 0;     // colours (as signed 32-bit numbers), positions, sizes, states, poll, font size
    bool flag = false;     // FontBold, FontItalic
    QDateTime moment;      // Start, End
};

struct Failure {
    int number = 0;
    QString description;
};

// The failure numbers of a reading (valuetext's for values that are refused,
// DuplicateKeyError for a file listed twice, BadFileName for a path longer
// than any file's).
inline constexpr int NoCurrentObject = 91;
inline constexpr int BadFileName = 52;
// The longest path a "Monitor=" line can give: no file's path is longer.
inline constexpr qsizetype MaxPathLength = 4096;

struct Reading {
    bool empty = false;   // the file holds nothing, not even a banner
    bool banner = false;  // the first line is the banner exactly
    QList<Step> steps;    // the key lines in file order (none when it failed)
    std::optional<Failure> failure;  // the first line that fails, named in the description
};

// Reads a file's text and checks every line before anything acts on it (a
// first line that is not the banner ends the reading there): its
// values, that window lines follow a "Monitor=" line and row lines a
// "Filter=" line, and that no file is listed twice (keyOf gives a path's
// key). Lines with other keys, comments and blank lines are left out.
Reading read(const QByteArray& bytes, QString (*keyOf)(const QString& path));

// The most bytes a configuration file is read with: far more than any
// configuration holds (10,000 windows take about 2.2 MB).
inline constexpr qint64 MaxFileSize = 16 << 20;

// Reads a configuration file: a regular file (a pipe or device is refused,
// never waited on) that begins with the banner's line is read whole, unless
// it is larger than MaxFileSize, which is refused with its reason (naming it
// shownName); of any other file only the first bytes are read, which tell
// read() that it is no configuration.
FileError readFile(const QString& localPath, QByteArray* bytes, const QString& shownName);

// Replaces a file with the bytes at once, or leaves it as it was.
FileError writeFile(const QString& localPath, const QByteArray& bytes);

}  // namespace pellicor::viewer::configfile
