#include "pellicor/viewer/core/configfile.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "pellicor/viewer/core/commandline.h"
#include "pellicor/viewer/core/filename.h"
#include "pellicor/viewer/core/valuetext.h"
#include "platform/core/filewrite.h"
#include "platform/core/network.h"
#include "platform/core/quote.h"

namespace pellicor::viewer::configfile {

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr double Lowest32 = std::numeric_limits<qint32>::min();
constexpr double Highest32 = std::numeric_limits<qint32>::max();
// The sizes of a font the platform can show.
constexpr qint64 MinFontSize = 1;
constexpr qint64 MaxFontSize = 1638;

QString colorText(std::uint32_t color)
{
    return QString::number(static_cast<qint32>(color));
}

// A position or size: whole values without a decimal point.
QString twipsText(double twips)
{
    return QString::number(twips, 'g', 15);
}

QString flagText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// Blanks around a text go (other white space stays).
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

FileError errorOf(int number)
{
    return FileError{number, QString::fromLocal8Bit(std::strerror(number))};
}

// What a key needs before it: a window ("Monitor=") or a row ("Filter=").
enum class Needs { Nothing, Window, Row };

enum class Value { Color, Position, Size, State, Poll, FontSize, Flag, Text, Trimmed, Schedule };

struct KeyInfo {
    Key key;
    Value value;
    Needs needs;
};

const QHash<QString, KeyInfo>& keys()
{
    static const QHash<QString, KeyInfo> table = {
        {QStringLiteral("MDI BACKCOLOR"), {Key::MdiBackColor, Value::Color, Needs::Nothing}},
        {QStringLiteral("MDI TOP"), {Key::MdiTop, Value::Position, Needs::Nothing}},
        {QStringLiteral("MDI LEFT"), {Key::MdiLeft, Value::Position, Needs::Nothing}},
        {QStringLiteral("MDI HEIGHT"), {Key::MdiHeight, Value::Size, Needs::Nothing}},
        {QStringLiteral("MDI WIDTH"), {Key::MdiWidth, Value::Size, Needs::Nothing}},
        {QStringLiteral("MDI WINDOWSTATE"), {Key::MdiWindowState, Value::State, Needs::Nothing}},
        {QStringLiteral("MONITOR"), {Key::Monitor, Value::Text, Needs::Nothing}},
        {QStringLiteral("POLL"), {Key::Poll, Value::Poll, Needs::Window}},
        {QStringLiteral("BACKCOLOR"), {Key::BackColor, Value::Color, Needs::Window}},
        {QStringLiteral("FORECOLOR"), {Key::ForeColor, Value::Color, Needs::Window}},
        {QStringLiteral("FONT"), {Key::Font, Value::Text, Needs::Window}},
        {QStringLiteral("FONTSIZE"), {Key::FontSize, Value::FontSize, Needs::Window}},
        {QStringLiteral("FONTBOLD"), {Key::FontBold, Value::Flag, Needs::Window}},
        {QStringLiteral("FONTITALIC"), {Key::FontItalic, Value::Flag, Needs::Window}},
        {QStringLiteral("HEIGHT"), {Key::Height, Value::Size, Needs::Window}},
        {QStringLiteral("WIDTH"), {Key::Width, Value::Size, Needs::Window}},
        {QStringLiteral("TOP"), {Key::Top, Value::Position, Needs::Window}},
        {QStringLiteral("LEFT"), {Key::Left, Value::Position, Needs::Window}},
        {QStringLiteral("WINDOWSTATE"), {Key::WindowState, Value::State, Needs::Window}},
        {QStringLiteral("FILTER"), {Key::Filter, Value::Trimmed, Needs::Window}},
        {QStringLiteral("COMMAND"), {Key::Command, Value::Trimmed, Needs::Row}},
        {QStringLiteral("SUB CHAR"), {Key::SubChar, Value::Trimmed, Needs::Row}},
        {QStringLiteral("START"), {Key::Start, Value::Schedule, Needs::Row}},
        {QStringLiteral("END"), {Key::End, Value::Schedule, Needs::Row}},
    };
    return table;
}

// The day and time of day of a schedule text, month first; false when the
// text is not of the form (or names no real day or time of day).
bool readScheduleParts(const QString& text, QDate* day, QTime* clock)
{
    // Month/day/year, then the time of day (hours, minutes and, when given,
    // seconds); the parts without leading zeros or with them.
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2)
        return false;
    const QStringList date = parts.at(0).split(QLatin1Char('/'));
    if (date.size() != 3 || date.at(2).size() != 4)
        return false;
    QStringList time = parts.size() == 2 ? parts.at(1).split(QLatin1Char(':')) : QStringList{};
    if (parts.size() == 2 && (time.size() < 2 || time.size() > 3))
        return false;
    while (time.size() < 3)
        time.append(QStringLiteral("0"));

    int numbers[6] = {};
    const QStringList all = date + time;
    for (int i = 0; i < 6; ++i) {
        const QString& part = all.at(i);
        if (part.isEmpty() || part.size() > 4)
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        numbers[i] = part.toInt();
    }
    *day = QDate(numbers[2], numbers[0], numbers[1]);
    *clock = QTime(numbers[3], numbers[4], numbers[5]);
    return day->isValid() && clock->isValid();
}

// Reads the value of one line into the step; the failure when it is refused.
valuetext::Converted readValue(Value kind, const QString& value, Step* step)
{
    using namespace valuetext;
    Converted converted;
    switch (kind) {
    case Value::Color: converted = wholeNumber(value, qint64(Lowest32), qint64(Highest32)); break;
    case Value::State: converted = wholeNumber(value, 0, 2); break;
    case Value::Poll: converted = wholeNumber(value, 0, CommandLine::MaxPollInterval); break;
    case Value::FontSize: converted = wholeNumber(value, MinFontSize, MaxFontSize); break;
    case Value::Position: return realNumber(value, Lowest32, Highest32, &step->number);
    case Value::Size: return realNumber(value, 0, Highest32, &step->number);
    case Value::Flag:
        converted = flag(value);
        step->flag = converted.value != 0;
        return converted;
    case Value::Text: step->text = value; return converted;
    case Value::Trimmed: step->text = trimBlanks(value); return converted;
    case Value::Schedule: {
        if (const std::optional<QDateTime> moment = readSchedule(value)) {
            step->moment = *moment;
            return converted;
        }
        converted.error = TypeMismatch;
        QDate day;
        QTime clock;
        if (readScheduleParts(value, &day, &clock))
            converted.description = QStringLiteral("Type mismatch: \"%1\" is no moment of the local time: the clock "
                                                   "skips that time of day on that day")
                                        .arg(platform::text::quoteLine(value));
        else
            converted.description = QStringLiteral("Type mismatch: \"%1\" is not a date and time of the form "
                                                   "MM/d/yyyy h:m:s")
                                        .arg(platform::text::quoteLine(value));
        return converted;
    }
    }
    step->number = double(converted.value);
    return converted;
}

// The lines of a file's bytes, in order: a line ends with CR LF, LF or a
// lone CR, and the last line's end opens no line.
class Lines {
public:
    explicit Lines(QByteArrayView bytes) : bytes_(bytes) {}
    bool atEnd() const { return at_ >= bytes_.size(); }
    // The next line, decoded; an empty one at the end.
    QString next()
    {
        qsizetype end = at_;
        while (end < bytes_.size() && bytes_[end] != '\r' && bytes_[end] != '\n')
            ++end;
        const QByteArrayView line = bytes_.sliced(at_, end - at_);
        at_ = end;
        if (at_ < bytes_.size())
            at_ += bytes_[at_] == '\r' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '\n' ? 2 : 1;
        // A line that is not UTF-8 comes from a machine whose 8-bit code page
        // wrote it: it is read as Latin-1.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = utf8.decode(line);
        return utf8.hasError() ? QString::fromLatin1(line) : decoded;
    }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

Failure failureAt(qsizetype line, const QString& text, int number, const QString& description)
{
    // The line is named and quoted in part: a file opened by mistake may
    // hold a line of millions of characters.
    return Failure{number, description + CrLf + QStringLiteral("Line %1: ").arg(line) + platform::text::quoteLine(text)};
}

}  // namespace

QString scheduleText(const QDateTime& moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day())
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(time.hour())
        .arg(time.minute())
        .arg(time.second());
}

std::optional<QDateTime> readSchedule(const QString& text)
{
    QDate day;
    QTime clock;
    if (!readScheduleParts(text, &day, &clock))
        return std::nullopt;
    // A time of day that the local clock skips (it is put forward for summer
    // time) is no moment at all.
    const QDateTime moment(day, clock);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

QByteArray write(const Configuration& configuration, const QString& savedOnText, const QString& currentFile)
{
    QStringList lines{Banner, QStringLiteral("#"), QStringLiteral("#saved on: ") + savedOnText, QStringLiteral("#"),
                      QString()};
    const Frame& frame = configuration.frame;
    lines << QStringLiteral("MDI BackColor=") + colorText(frame.backColor)
          << QStringLiteral("MDI Top=") + twipsText(frame.top) << QStringLiteral("MDI Left=") + twipsText(frame.left)
          << QStringLiteral("MDI Height=") + twipsText(frame.height)
          << QStringLiteral("MDI Width=") + twipsText(frame.width)
          << QStringLiteral("MDI WindowState=") + QString::number(frame.windowState) << QString()
          << QStringLiteral("#Monitors...") << QString();
    for (const Window& window : configuration.windows) {
        lines << QStringLiteral("Monitor=") + window.file << QStringLiteral("Poll=") + QString::number(window.poll)
              << QStringLiteral("BackColor=") + colorText(window.backColor)
              << QStringLiteral("ForeColor=") + colorText(window.foreColor) << QStringLiteral("Font=") + window.font
              << QStringLiteral("FontSize=") + QString::number(window.fontSize)
              << QStringLiteral("FontBold=") + flagText(window.bold)
              << QStringLiteral("FontItalic=") + flagText(window.italic)
              << QStringLiteral("Height=") + twipsText(window.height)
              << QStringLiteral("Width=") + twipsText(window.width) << QStringLiteral("Top=") + twipsText(window.top)
              << QStringLiteral("left=") + twipsText(window.left)
              << QStringLiteral("WindowState=") + QString::number(window.windowState);
        for (const Filter& filter : window.filters) {
            lines << QStringLiteral("Filter=") + filter.filter << QStringLiteral("Command=") + filter.command
                  << QStringLiteral("Sub Char=") + filter.subCharacters;
            // A row without a schedule bound (read from a file that had none)
            // is written without it, so that the file reads back the same.
            if (filter.start.isValid())
                lines << QStringLiteral("Start=") + scheduleText(filter.start);
            if (filter.end.isValid())
                lines << QStringLiteral("End=") + scheduleText(filter.end);
        }
        lines << QString();
    }
    lines << QLatin1Char('[') + currentFile.toUpper() + QLatin1Char(']') << QString();
    return (lines.join(CrLf) + CrLf).toUtf8();
}

Reading read(const QByteArray& bytes, QString (*keyOf)(const QString& path))
{
    Reading reading;
    if (bytes.isEmpty()) {
        reading.empty = true;
        return reading;
    }
    // The lines one after the other, each decoded when its turn comes: a
    // file whose first line is not the banner is read no further.
    Lines lines(bytes);
    reading.banner = lines.next() == Banner;
    if (!reading.banner)
        return reading;

    bool haveWindow = false;
    bool haveRow = false;
    QHash<QString, qsizetype> listed;  // the key of each file, and its line
    for (qsizetype lineNumber = 2; !lines.atEnd(); ++lineNumber) {
        const QString line = trimBlanks(lines.next());
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = (equals < 0 ? line : line.left(equals)).toUpper();
        const auto found = keys().constFind(key);
        if (found == keys().constEnd())
            continue;
        const QString value = equals < 0 ? QString() : line.mid(equals + 1);
        const KeyInfo& info = found.value();

        if ((info.needs == Needs::Window && !haveWindow) || (info.needs == Needs::Row && !haveRow)) {
            const QString before = info.needs == Needs::Window
                                       ? QStringLiteral("no \"Monitor=\" line comes before this one")
                                       : QStringLiteral("no \"Filter=\" line of its window comes before this one");
            reading.failure =
                failureAt(lineNumber, line, NoCurrentObject, QStringLiteral("Object variable not set: ") + before);
            break;
        }
        Step step;
        step.key = info.key;
        step.line = lineNumber;
        const valuetext::Converted converted = readValue(info.value, value, &step);
        if (!converted.ok()) {
            reading.failure = failureAt(lineNumber, line, converted.error, converted.description);
            break;
        }
        if (info.key == Key::Monitor) {
            if (step.text.size() > MaxPathLength) {
                reading.failure = failureAt(lineNumber, line, BadFileName,
                                            QStringLiteral("Bad file name or number: a path of %1 characters is "
                                                           "longer than any file's path")
                                                .arg(step.text.size()));
                break;
            }
            const QString fileKey = keyOf(step.text);
            if (listed.contains(fileKey)) {
                reading.failure =
                    failureAt(lineNumber, line, DuplicateKeyError,
                              duplicateKeyText() + QStringLiteral(": the file is followed already (line %1)")
                                                       .arg(listed.value(fileKey)));
                break;
            }
            listed.insert(fileKey, lineNumber);
            haveWindow = true;
            // A row line belongs to a filter of the window it stands in: the
            // rows of the window before are out of its reach.
            haveRow = false;
        } else if (info.key == Key::Filter) {
            haveRow = true;
        }
        reading.steps.append(step);
    }
    if (reading.failure)
        reading.steps.clear();
    return reading;
}

FileError readFile(const QString& localPath, QByteArray* bytes, const QString& shownName)
{
    bytes->clear();
    // Without blocking: opening a pipe for reading would wait for a writer.
    const int fd = ::open(QFile::encodeName(localPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errorOf(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errorOf(errno);
    if (!S_ISREG(st.st_mode))
        return FileError{EINVAL, QStringLiteral("Not a regular file (a folder, pipe, device or socket)")};

    // The first line first: a file that does not begin with the banner is
    // no configuration, whatever it holds, and its head tells the reader so.
    const QByteArray banner = Banner.toUtf8();
    const QByteArray bom = "\xEF\xBB\xBF";  // a byte-order mark before it is no part of the line
    QByteArray head(bom.size() + banner.size() + 1, Qt::Uninitialized);
    ssize_t got = 0;
    do
        got = ::pread(fd, head.data(), size_t(head.size()), 0);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return errorOf(errno);
    head.truncate(got);
    const QByteArrayView line = QByteArrayView(head).sliced(head.startsWith(bom) ? bom.size() : 0);
    const bool configuration =
        line.startsWith(banner) && (line.size() == banner.size() || line[banner.size()] == '\r' ||
                                    line[banner.size()] == '\n');
    if (!configuration) {
        *bytes = head;
        return {};
    }

    // Then all of it, unless it is far larger than any configuration.
    platform::network::FileRead whole = platform::network::readOpenFile(fd, shownName, MaxFileSize);
    if (!whole.ok())
        return FileError{whole.winError, whole.problem};
    *bytes = std::move(whole.bytes);
    return {};
}

FileError writeFile(const QString& localPath, const QByteArray& bytes)
{
    // A new file beside the old one takes its place when it is complete.
    const platform::files::WriteResult written = platform::files::replaceFile(localPath, bytes);
    return written.ok() ? FileError{} : errorOf(written.number);
}

}  // namespace pellicor::viewer::configfile
