/*
 * Turns a copy plan, its background colour and its run options into tagged text, and reads such
 * text back as a series of steps. The writer builds the whole file in memory, while the reader
 * searches single lines for tag texts and does no general XML parsing. Calls of next() pull lines
 * through nextLine(), read() makes a step of a line, followElements() notes which elements are
 * open, and closeDestination() settles what a folder without sources means. A source line names
 * neither node nor folder, so the reader carries both from earlier lines, and file order matters.
 * When the lines run out, endOfFile() judges whether the file was complete.
 */
#include "quorvane/copyplan/core/configfile.h"

#include <QStringDecoder>

namespace copyplan {

namespace {

// The width is a minimum: longer banner text is kept whole and only pushes the closing mark to the
// right.
constexpr int BannerWidth = 100;
// The position in this table is the option number a reader's step carries, and
// writeConfiguration() lists its values in the same order, so a reordering has to be made in both
// places.
const char* const OptionTags[3] = {"CREATE_REMOTE_BACKUPS", "DELETE_DESTINATION_FILES", "MONITOR_QUORVANE_LOGS"};

QString bannerLine(const QString& text)
{
    return text.leftJustified(BannerWidth, QLatin1Char(' ')) + QStringLiteral(" -->");
}

// The first line opens with five characters of lead and the others with ten; bannerTexts() relies
// on these lengths and on the four-character ending.
QStringList bannerLines(const Banner& banner)
{
    const QString lead = QStringLiteral("<!--      ");
    return {
        bannerLine(QStringLiteral("<!-- QUORVANE CONFIGURATION FILE")),
        bannerLine(lead + QStringLiteral("Version:        ") + banner.version),
        bannerLine(lead + QStringLiteral("Saved on:       ") + banner.savedOn + QStringLiteral(" By: ") + banner.user +
                   QStringLiteral(" On Node: ") + banner.node),
        bannerLine(lead + QStringLiteral("Source Files:   ") + banner.sourceCount),
        bannerLine(lead + QStringLiteral("Selected Nodes: ") + banner.selectedNodes),
    };
}

// The reader compares option values with TRUE after upper-casing them, so this spelling reads back
// as checked.
QString trueFalse(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The text between the first double quote of a line and the next one.
bool quotedValue(const QString& line, QString* value)
{
    // For a line such as <NODE name="PC1"> the value is PC1. The value is left untouched when
    // either quote is missing, and two adjacent quotes succeed with an empty text.
    const qsizetype open = line.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : line.indexOf(QLatin1Char('"'), open + 1);
    if (close < 0)
        return false;
    *value = line.mid(open + 1, close - open - 1);
    return true;
}

// The text between the first ">" of a line and the next "<" after it.
bool elementValue(const QString& line, QString* value)
{
    // For <BACKGROUND>255</BACKGROUND> the first ">" ends the opening tag and the next "<" starts
    // the closing one, which leaves 255.
    const qsizetype open = line.indexOf(QLatin1Char('>'));
    const qsizetype close = open < 0 ? -1 : line.indexOf(QLatin1Char('<'), open + 1);
    if (close < 0)
        return false;
    *value = line.mid(open + 1, close - open - 1);
    return true;
}

ConfigStep invalid(const QString& line, const QString& error)
{
    ConfigStep step;
    step.kind = ConfigStep::Kind::Invalid;
    step.line = line;
    step.error = error;
    return step;
}

}  // namespace

QStringList bannerTexts(const Banner& banner)
{
    QStringList texts = bannerLines(banner);
    for (QString& text : texts) {
        // Chopping from the end works for a banner line of any length, since the ending is added
        // after the padding. The padding itself stays in the result.
        text.chop(4);  // " -->"
        text.remove(0, text.startsWith(QLatin1String("<!--      ")) ? 10 : 5);
    }
    return texts;
}

QByteArray writeConfiguration(const CopyPlan& plan, std::int32_t background, const RunOptions& options,
                              const Banner& banner)
{
    QString text;
    // Only a size estimate to spare reallocations; longer paths still fit, because the string
    // grows as needed.
    text.reserve(1024 + plan.sourceCount() * 96);
    const QString crlf = QStringLiteral("\r\n");
    for (const QString& line : bannerLines(banner))
        text += line + crlf;
    text += QStringLiteral("<Quorvane version=\"") + banner.version + QStringLiteral("\">") + crlf;
    for (const Node& node : plan.nodes()) {
        text += QStringLiteral("\t<NODE name=\"") + node.name.toUpper() + QStringLiteral("\">") + crlf;
        // A folder without sources still gets its DESTINATION pair. On reading, that empty pair
        // comes back through closeDestination() as a folder to expand or an empty folder.
        for (const Folder& folder : node.folders) {
            text += QStringLiteral("\t\t<DESTINATION path=\"") + folder.text + QStringLiteral("\">") + crlf;
            for (const QString& source : folder.sources)
                text += QStringLiteral("\t\t\t<SOURCE>") + source + QStringLiteral("</SOURCE>") + crlf;
            text += QStringLiteral("\t\t</DESTINATION>") + crlf;
        }
        text += QStringLiteral("\t</NODE>") + crlf;
    }
    text += QStringLiteral("\t<OPTIONS>") + crlf;
    text += QStringLiteral("\t\t<BACKGROUND>") + QString::number(background) + QStringLiteral("</BACKGROUND>") + crlf;
    const bool values[3] = {options.createRemoteBackups, options.deleteDestinationFiles, options.monitorLogs};
    for (int i = 0; i < 3; ++i) {
        const QString tag = QLatin1String(OptionTags[i]);
        text += QStringLiteral("\t\t<") + tag + QLatin1Char('>') + trueFalse(values[i]) + QStringLiteral("</") + tag +
                QLatin1Char('>') + crlf;
    }
    text += QStringLiteral("\t</OPTIONS>") + crlf;
    text += QStringLiteral("</Quorvane>") + crlf;
    return text.toUtf8();
}

ConfigReader::ConfigReader(const QByteArray& file, std::function<bool(const QString&)> isLocalFolder)
    : file_(file), isLocalFolder_(std::move(isLocalFolder))
{
    // A UTF-8 byte order mark is skipped here, so that it does not become part of the first line.
    if (file_.startsWith("\xEF\xBB\xBF"))
        offset_ = 3;
}

bool ConfigReader::nextLine(QString* line)
{
    if (offset_ >= file_.size())
        return false;
    // The last line may lack its line feed; it then runs to the end of the data, and the offset
    // set below lands past the end, which the check above accepts as finished.
    qsizetype end = file_.indexOf('\n', offset_);
    if (end < 0)
        end = file_.size();
    QByteArray bytes = file_.mid(offset_, end - offset_);
    offset_ = end + 1;
    ++lineNumber_;
    // Lines are split at line feeds alone, so the carriage return of a CR LF pair is still there
    // and goes here, together with the tabs the writer indents with.
    bytes.removeIf([](char c) { return c == '\r' || c == '\t' || c == '\0'; });
    // Each line gets its own decoder, so the choice of encoding is made line by line: one line
    // that is not valid UTF-8 is read again as Latin-1 without affecting its neighbours.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *line = utf8.decode(bytes);
    if (utf8.hasError())
        *line = QString::fromLatin1(bytes);
    return true;
}

ConfigStep ConfigReader::next()
{
    QString line;
    while (nextLine(&line)) {
        if (line.trimmed().isEmpty()) {
            // Spaces of blank lines are held back and put in front of the next line with text, so
            // they show up in that step's line. Blank lines at the end of the file produce no
            // step.
            pendingBlanks_ += line;
            continue;
        }
        line.prepend(pendingBlanks_);
        pendingBlanks_.clear();
        anyText_ = true;
        lastLine_ = line;

        // Inside an open DESTINATION only a SOURCE line or the closing tag is expected. Other text
        // gives ExpectedTag and leaves the element open, so the following line is judged by the
        // same rule.
        if (destinationOpen_) {
            if (line.contains(QLatin1String("<SOURCE>"))) {
                // Set before the line is checked, so even a SOURCE line that proves invalid keeps
                // the folder from being treated as one without sources.
                openHasSources_ = true;
            } else if (line.contains(QLatin1String("</DESTINATION>"))) {
                destination_.open = false;
                ConfigStep step = closeDestination(line);
                // End does not mean the end of the file here: the folder had sources, which were
                // already reported one by one, so there is nothing to hand out and reading goes
                // on.
                if (step.kind == ConfigStep::Kind::End)
                    continue;
                return step;
            } else {
                ConfigStep step;
                step.kind = ConfigStep::Kind::ExpectedTag;
                step.line = line;
                return step;
            }
        }
        const ConfigStep step = read(line);
        followElements(line, step.kind);
        return step;
    }
    return endOfFile();
}

void ConfigReader::openElement(OpenElement* element, const QString& line)
{
    element->open = true;
    element->line = line;
    // The line number lets endOfFile() tell which open element is innermost and name the place in
    // its message.
    element->lineNumber = lineNumber_;
    anyPlanLine_ = true;
}

// Runs after read() because the step's kind decides whether a line opened an element. A line found
// invalid opens and closes nothing, and does not count as a sign that the file is a configuration.
void ConfigReader::followElements(const QString& line, ConfigStep::Kind kind)
{
    using Kind = ConfigStep::Kind;
    switch (kind) {
    case Kind::Node: openElement(&node_, line); break;
    case Kind::Destination: openElement(&destination_, line); break;
    case Kind::Options: openElement(&options_, line); break;
    case Kind::Source:
    case Kind::ExpandFolder:
    case Kind::EmptyFolder:
    case Kind::Background:
    case Kind::Option: anyPlanLine_ = true; break;
    case Kind::Text:
        if (line.contains(QLatin1String("<Quorvane")))
            openElement(&root_, line);
        break;
    case Kind::End:
    case Kind::ExpectedTag:
    case Kind::Invalid: return;
    }
    // The ends, also on the line that opened the element.
    if (line.contains(QLatin1String("</NODE>")))
        node_.open = false;
    if (line.contains(QLatin1String("</OPTIONS>")))
        options_.open = false;
    if (line.contains(QLatin1String("</Quorvane>"))) {
        // The root's end ends what it holds.
        root_.open = node_.open = options_.open = false;
        anyPlanLine_ = true;
    }
}

ConfigStep ConfigReader::endOfFile()
{
    // The verdict on the file is given once; a further call returns the plain end, so a caller
    // looping until End also stops after an Invalid verdict.
    if (ended_)
        return {};
    ended_ = true;
    if (!anyText_)
        return invalid(QString(), QStringLiteral("The file is empty."));
    if (!anyPlanLine_)
        return invalid(lastLine_, QStringLiteral("The file holds no line of a configuration (no NODE, DESTINATION, "
                                                 "SOURCE or OPTIONS element)."));
    // The innermost element still open is the one the file ends in.
    struct Element {
        const OpenElement* element;
        const char* name;
        const char* end;
    };
    const Element elements[] = {
        {&destination_, "the DESTINATION element", "</DESTINATION>"},
        {&node_, "the NODE element", "</NODE>"},
        {&options_, "the OPTIONS block", "</OPTIONS>"},
        {&root_, "the root element", "</Quorvane>"},
    };
    const Element* innermost = nullptr;
    for (const Element& e : elements) {
        if (e.element->open && (!innermost || e.element->lineNumber > innermost->element->lineNumber))
            innermost = &e;
    }
    if (!innermost)
        return {};
    return invalid(innermost->element->line,
                   QStringLiteral("The file ends inside %1 begun on line %2 (no %3 line follows): it may have been "
                                  "cut short.")
                       .arg(QLatin1String(innermost->name), QString::number(innermost->element->lineNumber),
                            QLatin1String(innermost->end)));
}

ConfigStep ConfigReader::closeDestination(const QString& line)
{
    // Copied first, because the members are reset before the outcome is known and the path is
    // still needed below.
    const QString path = openDestination_;
    const bool hadSources = openHasSources_;
    destinationOpen_ = false;
    openDestination_.clear();
    if (hadSources)
        return {};
    ConfigStep step;
    step.line = line;
    step.node = currentNode_;
    // The local folder test comes before the folder text check, so a path accepted as a local
    // folder is expanded without having to pass as folder text. With no test function supplied,
    // the path is always checked as folder text.
    if (isLocalFolder_ && isLocalFolder_(path)) {
        step.kind = ConfigStep::Kind::ExpandFolder;
        step.path = path;
        return step;
    }
    const QString error = folderTextError(path);
    if (!error.isEmpty())
        return invalid(line, error);
    step.kind = ConfigStep::Kind::EmptyFolder;
    step.folder = path;
    return step;
}

// The first tag found decides the step, and tags are matched with their exact case. Lines with
// none of them, such as banner lines and closing tags, become Text.
ConfigStep ConfigReader::read(const QString& line)
{
    using Kind = ConfigStep::Kind;
    ConfigStep step;
    step.line = line;
    const auto contains = [&line](const char* tag) { return line.contains(QLatin1String(tag)); };

    if (contains("<NODE name=")) {
        QString name;
        if (!quotedValue(line, &name))
            return invalid(line, QStringLiteral("The node name has no closing double quote."));
        name = name.trimmed().toUpper();
        const QString error = nodeNameError(name);
        if (!error.isEmpty())
            return invalid(line, error);
        // Assigned only after the name has passed its check, so an invalid NODE line leaves the
        // previous node current.
        currentNode_ = name;
        step.kind = Kind::Node;
        step.path = name;
        return step;
    }
    if (contains("<DESTINATION path=")) {
        QString path;
        if (!quotedValue(line, &path))
            return invalid(line, QStringLiteral("The destination path has no closing double quote."));
        path = path.trimmed();
        if (currentNode_.isEmpty())
            return invalid(line, QStringLiteral("A DESTINATION element comes before any NODE element."));
        // Only an empty path is refused at this point. Other faults in the text wait until a
        // source or the closing tag shows that it is used as a folder's text and not as a local
        // folder to expand.
        if (path.isEmpty())
            return invalid(line, folderTextError(path));
        destinationOpen_ = true;
        openDestination_ = path;
        openHasSources_ = false;
        lastDestination_ = path;
        anyDestination_ = true;
        step.kind = Kind::Destination;
        step.path = path;
        return step;
    }
    if (contains("<SOURCE>")) {
        QString source;
        if (!elementValue(line, &source))
            return invalid(line, QStringLiteral("The source path has no closing tag."));
        source = source.trimmed();
        if (currentNode_.isEmpty())
            return invalid(line, QStringLiteral("A SOURCE element comes before any NODE element."));
        if (!anyDestination_)
            return invalid(line, QStringLiteral("A SOURCE element comes before any DESTINATION element."));
        // The folder's text is checked with each of its sources, and its error takes precedence
        // over one in the source path.
        QString error = folderTextError(lastDestination_);
        if (error.isEmpty())
            error = sourcePathError(source);
        if (!error.isEmpty())
            return invalid(line, error);
        step.kind = Kind::Source;
        step.node = currentNode_;
        step.folder = lastDestination_;
        step.path = source;
        return step;
    }
    if (contains("<OPTIONS>")) {
        step.kind = Kind::Options;
        return step;
    }
    if (contains("<BACKGROUND>")) {
        QString value;
        bool ok = elementValue(line, &value);
        // The conversion runs only when a value was found and then sets the flag itself, so a
        // missing tag, an empty value, stray text and a number beyond the range, such as
        // 2147483648, end in the same error.
        const int colour = ok ? value.trimmed().toInt(&ok) : 0;
        if (!ok)
            return invalid(line, QStringLiteral("The background colour is not a 32-bit whole number: ") + value);
        step.kind = Kind::Background;
        step.colour = colour;
        return step;
    }
    for (int i = 0; i < 3; ++i) {
        if (!line.contains(QLatin1Char('<') + QLatin1String(OptionTags[i]) + QLatin1Char('>')))
            continue;
        QString value;
        if (!elementValue(line, &value))
            return invalid(line, QStringLiteral("The option's value has no closing tag."));
        step.kind = Kind::Option;
        step.option = i;
        // Any value other than TRUE, in whatever case, counts as unchecked and is not reported as
        // an error.
        step.checked = value.toUpper() == QLatin1String("TRUE");
        return step;
    }
    step.kind = Kind::Text;
    return step;
}

QString configurationArgument(const QStringList& arguments)
{
    // A path split at its spaces is put together again: the arguments C:\My and Plans\a.cfg give
    // C:\My Plans\a.cfg. Double quotes are dropped wherever they stand, and no arguments give an
    // empty text.
    return arguments.join(QLatin1Char(' ')).remove(QLatin1Char('"'));
}

}  // namespace copyplan
