// The frame's configuration file: Save and Get Configuration, its writer and
// its reader.
#include <QDateTime>
#include <QLocale>
#include <QMdiArea>
#include <cmath>

#include "pellicor/viewer/core/configfile.h"
#include "pellicor/viewer/core/filename.h"
#include "pellicor/viewer/frmtarvik.h"
#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/modtarvik.h"
#include "pellicor/viewer/monitorregistry.h"
#include "pellicor/viewer/state.h"
#include "pellicor/viewer/tailpane.h"
#include "platform/core/quote.h"
#include "platform/core/regional.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/logview.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"

using namespace pellicor::viewer;

using configfile::Key;
using modTarvik::state;
using pellicor::filters::FilterRow;
namespace msg = platform::ui::msg;

namespace {

// Labels and patterns alternate between the bars. Saving and opening share this list, so both
// dialogs offer the same choices.
const QString ConfigurationFilter = QStringLiteral("All Files (*.*)|*.*|Filter (*.pcr)|*.pcr|Dat (*.dat)|*.dat");

// Gives the state numbers that showInState() takes back. Minimised is tested first because Qt can
// report a window as minimised and maximised at once; such a window is saved as 1 and its
// maximised state is not kept.
int stateOf(const QWidget* window)
{
    if (window->isMinimized())
        return 1;
    return window->isMaximized() ? 2 : 0;
}

// Shows a window in a state: 0 normal, 1 minimised, 2 maximised.
void showInState(QWidget* window, int windowState)
{
    // A number other than 1 or 2 shows the window normally, so an odd value in a file still leaves
    // it visible.
    switch (windowState) {
    case 1: window->showMinimized(); break;
    case 2: window->showMaximized(); break;
    default: window->showNormal(); break;
    }
}

// The file's numbers arrive as doubles and are rounded to whole twips before the conversion,
// halves away from zero: 14.5 becomes 15, where a plain cast would give 14.
int pixelsX(double twips)
{
    return platform::ui::toPixelsX(int(std::lround(twips)));
}

int pixelsY(double twips)
{
    return platform::ui::toPixelsY(int(std::lround(twips)));
}

// Handed to configfile::read() as a callback, so paths inside the file are resolved by the same
// resolveFileName() that this file uses for the configuration's own name.
QString keyOfPath(const QString& path)
{
    return fileKey(resolveFileName(path));
}

// Changes one row of a window's filters, in its place: what a line costs
// does not grow with the rows before it.
void changeRow(pellicor::filters::FilterRows& rows, qsizetype index, const std::function<void(FilterRow&)>& change)
{
    // The caller's index starts at -1, and rows can be removed while a reading yields, so an index
    // that no longer fits is ignored.
    if (index < 0 || index >= rows.size())
        return;
    // The change is made on a copy and put back through replace(), so the row model takes it as
    // one replacement instead of being edited behind its back.
    FilterRow changed = rows.at(index);
    change(changed);
    rows.replace(index, changed);
}

// Takes a snapshot of one window in the file's units: twips for geometry, numbers for colours.
// mSelColor is already such a number and is copied as it is, while the view's background has to be
// converted; applyConfiguration() mirrors both.
configfile::Window settingsOf(const frmTarvik* window)
{
    const TailPane* pane = window->pane();
    configfile::Window saved;
    saved.file = pane->strFileName();
    saved.poll = pane->pollInterval();
    saved.backColor = platform::ui::toWinColor(pane->lstLog->backColor());
    saved.foreColor = pane->mSelColor;
    saved.font = pane->mSelFontName;
    saved.fontSize = pane->mSelFontSize;
    saved.bold = pane->mSelBold;
    saved.italic = pane->mSelItalic;
    const QRect geometry = window->geometry();
    saved.height = platform::ui::toTwipsY(geometry.height());
    saved.width = platform::ui::toTwipsX(geometry.width());
    saved.top = platform::ui::toTwipsY(geometry.top());
    saved.left = platform::ui::toTwipsX(geometry.left());
    saved.windowState = stateOf(window);
    // Rows are saved in model order and appended in file order when read, which keeps their
    // sequence. The initialiser is positional: the schedule comes before the substitution
    // characters.
    for (const FilterRow& row : pane->filterRows().rows())
        saved.filters.append({row.filterString, row.commandString, row.scheduleStart, row.scheduleEnd,
                              row.subCharacters});
    return saved;
}

}  // namespace

void MDITarvik::mnuGetConfig_Click()
{
    // The message box and the save dialog run while events are handled, so the frame may be gone
    // when they return; this pointer then turns null.
    QPointer<MDITarvik> self(this);
    if (state().Monitors.count() > 0) {
        const int answer = platform::ui::msgBox(QStringLiteral("Save Current Configuration?"),
                                                msg::YesNoCancel | msg::Question, modTarvik::ProgramTitle(), this);
        if (answer == msg::Cancel)
            return;
        // A save that failed keeps the windows: loading would lose them.
        const bool saved = answer != msg::Yes || saveConfiguration();
        if (!self || !saved)
            return;
    }
    Comdlg1->DialogTitle = QStringLiteral("Select a Configuration to open: ");
    Comdlg1->Filter = ConfigurationFilter;
    Comdlg1->FilterIndex = 2;
    // The dialog object is shared with saveConfiguration(), whose OverwritePrompt flag would
    // otherwise still be set here.
    Comdlg1->Flags = 0;
    if (!Comdlg1->ShowOpen())
        return;
    // An empty name keeps the previous one, so the reading below then uses the file last saved or
    // opened.
    if (!Comdlg1->FileName.isEmpty())
        strCurrentFile_ = Comdlg1->FileName;
    ParseConfiguration();
}

void MDITarvik::mnuSaveConfig_Click()
{
    saveConfiguration();
}

// Returns false only when writing failed, which is what makes mnuGetConfig_Click() keep the open
// windows.
bool MDITarvik::saveConfiguration()
{
    Comdlg1->DialogTitle = QStringLiteral("Save Configuration: ");
    Comdlg1->Filter = ConfigurationFilter;
    Comdlg1->FilterIndex = 2;
    Comdlg1->Flags = platform::ui::CommonDialog::OverwritePrompt;
    // Backing out of the dialog does not count as a failure: mnuGetConfig_Click() goes on to its
    // open dialog.
    if (!Comdlg1->ShowSave())
        return true;
    if (!Comdlg1->FileName.isEmpty())
        strCurrentFile_ = Comdlg1->FileName;
    return WriteConfiguration();
}

bool MDITarvik::WriteConfiguration()
{
    const QList<frmTarvik*> windows = state().Monitors.windows();
    if (windows.isEmpty())
        return true;  // nothing to keep: no file is made or changed

    configfile::Configuration configuration;
    // The outer rectangle, borders and title bar included. The reader relies on this when it
    // subtracts the decoration from the saved height and width.
    const QRect frame = frameGeometry();
    configuration.frame = {backColor_,
                           double(platform::ui::toTwipsY(frame.top())),
                           double(platform::ui::toTwipsX(frame.left())),
                           double(platform::ui::toTwipsY(frame.height())),
                           double(platform::ui::toTwipsX(frame.width())),
                           stateOf(this)};
    for (const frmTarvik* window : windows)
        configuration.windows.append(settingsOf(window));

    // The whole text is built in memory before the file is touched.
    const QByteArray bytes = configfile::write(
        configuration, platform::regional::generalDate(QDateTime::currentDateTime()), strCurrentFile_);
    // A name that cannot be resolved leaves the local path empty. It is turned into an EINVAL
    // error carrying the resolver's text, so both kinds of failure share the message below.
    const FileName file = resolveFileName(strCurrentFile_);
    const FileError error =
        file.local.isEmpty() ? FileError{EINVAL, file.error} : configfile::writeFile(file.local, bytes);
    if (error.failed()) {
        platform::ui::msgBox(QStringLiteral("Err %1: \r\n").arg(error.number) + error.description, msg::Critical,
                             windowTitle(), this);
        return false;
    }
    StatusBar1->setPanelText(1, QStringLiteral("Saved ") + strCurrentFile_);
    return true;
}

void MDITarvik::configurationFailed(int number, const QString& description)
{
    platform::ui::msgBox(QStringLiteral("ParseConfiguration: Err %1: \r\n").arg(number) + description, msg::Critical,
                         windowTitle(), this);
}

void MDITarvik::ParseConfiguration()
{
    if (state().bUnloadingAll)
        return;
    const FileName file = resolveFileName(strCurrentFile_);
    QByteArray bytes;
    const FileError error = file.local.isEmpty() ? FileError{EINVAL, file.error}
                                                 : configfile::readFile(file.local, &bytes, strCurrentFile_);
    if (error.failed()) {
        configurationFailed(error.number, error.description);
        return;
    }
    // The whole file is checked before any window closes: a file that fails
    // leaves the open windows as they are.
    const configfile::Reading reading = configfile::read(bytes, keyOfPath);
    // An empty file ends the reading without a message and leaves the open windows alone.
    if (reading.empty)
        return;
    // Tested before the failure, so a file of another kind is reported as such and not by an error
    // in one of its lines.
    if (!reading.banner) {
        platform::ui::msgBox(strCurrentFile_ + QStringLiteral("\r\nDoes not appear to be a valid Pellicor Configuration File"),
                             msg::Critical, windowTitle(), this);
        return;
    }
    if (reading.failure) {
        configurationFailed(reading.failure->number, reading.failure->description);
        return;
    }
    applyConfiguration(reading.steps);
}

// The file's windows are made in its order: "Monitor=" makes a window, its
// lines set it up, "WindowState=" shows and starts it, and its filter lines
// then fill its filters while it runs. The reading yields after each window
// it makes and starts, so windows poll while the next ones are made.
void MDITarvik::applyConfiguration(const QList<configfile::Step>& steps)
{
    QPointer<MDITarvik> self(this);
    // If reading 4 yields and another one starts, the counter becomes 5; when reading 4 resumes,
    // its number no longer matches and it stops adding windows.
    const int reading = ++readings_;  // a reading started meanwhile ends this one
    // The pointer is tested first because the counter is a member and may not be read once the
    // frame is gone.
    const auto stopped = [&] { return !self || state().bUnloadingAll || reading != readings_; };
    const auto yield = [&] {
        platform::ui::DoEvents();
        return !stopped();
    };

    closeRegisteredWindows();
    // The position and size lines are meant for a normal window; the frame's own state line
    // minimises or maximises it again afterwards.
    if (isMinimized() || isMaximized())
        showNormal();

    QPointer<frmTarvik> window;     // the window of the last "Monitor="
    // Kept apart from the window above, so a command or schedule line still reaches the row of the
    // last "Filter=" after another "Monitor=".
    QPointer<frmTarvik> rowWindow;  // the window of the last "Filter="
    QPointer<frmTarvik> started;    // the window that a "WindowState=" started last
    qsizetype row = -1;
    for (const configfile::Step& step : steps) {
        if (stopped())
            return;
        switch (step.key) {
        // The cast goes through a signed integer because converting a negative double straight to
        // unsigned is undefined. This way -2147483633 becomes 0x8000000F.
        case Key::MdiBackColor: setBackColor(std::uint32_t(qint32(step.number))); continue;
        case Key::MdiTop: move(x(), pixelsY(step.number)); continue;
        case Key::MdiLeft: move(pixelsX(step.number), y()); continue;
        // resize() excludes the decoration but the saved height includes it: with 30 pixels of
        // decoration, a saved 600 becomes resize(…, 570).
        case Key::MdiHeight:
            resize(width(), pixelsY(step.number) - (frameGeometry().height() - height()));
            continue;
        case Key::MdiWidth: resize(pixelsX(step.number) - (frameGeometry().width() - width()), height()); continue;
        case Key::MdiWindowState:
            showInState(this, int(step.number));
            if (!yield())
                return;
            continue;
        case Key::Monitor: {
            auto* created = new frmTarvik(step.text);
            // A refused window was never added to the frame, so it is deleted directly. The
            // reading ends there, and windows made earlier stay open.
            if (!created->Form_Load()) {
                // Opened meanwhile (handed over while the reading yielded).
                delete created;
                configurationFailed(DuplicateKeyError,
                                    duplicateKeyText() +
                                        QStringLiteral("\r\nLine %1: ").arg(step.line) +
                                        platform::text::quoteLine(QStringLiteral("Monitor=") + step.text));
                return;
            }
            addTailWindow(created);
            // The window starts at one twip each way; its own lines then set height, width, top
            // and left one at a time.
            platform::ui::setTwipsGeometry(created, 1, 1, 1, 1);
            window = created;
            if (!yield())
                return;
            continue;
        }
        default: break;
        }

        if (step.key == Key::Command || step.key == Key::SubChar || step.key == Key::Start || step.key == Key::End) {
            if (!rowWindow)
                continue;  // closed meanwhile
            changeRow(rowWindow->pane()->filterRows(), row, [&step](FilterRow& changed) {
                switch (step.key) {
                case Key::Command: changed.commandString = step.text; break;
                case Key::SubChar: changed.subCharacters = step.text; break;
                case Key::Start: changed.scheduleStart = step.moment; break;
                default: changed.scheduleEnd = step.moment; break;
                }
            });
            continue;
        }
        if (!window)
            continue;  // closed meanwhile
        TailPane* pane = window->pane();
        switch (step.key) {
        case Key::Poll: pane->setOwnPollInterval(int(step.number)); break;
        case Key::BackColor: pane->lstLog->setBackColor(platform::ui::fromWinColor(std::uint32_t(qint32(step.number)))); break;
        case Key::ForeColor: pane->mSelColor = std::uint32_t(qint32(step.number)); break;
        case Key::Font: pane->mSelFontName = step.text; break;
        case Key::FontSize: pane->mSelFontSize = int(step.number); break;
        case Key::FontBold: pane->mSelBold = step.flag; break;
        case Key::FontItalic: pane->mSelItalic = step.flag; break;
        // Height and width come on separate lines, so each passes the window's present value for
        // the other.
        case Key::Height: platform::ui::setTwipsSize(window, platform::ui::toTwipsX(window->width()), int(std::lround(step.number))); break;
        case Key::Width: platform::ui::setTwipsSize(window, int(std::lround(step.number)), platform::ui::toTwipsY(window->height())); break;
        case Key::Top: platform::ui::setTwipsTop(window, int(std::lround(step.number))); break;
        case Key::Left: platform::ui::setTwipsLeft(window, int(std::lround(step.number))); break;
        case Key::WindowState:
            // A later state line changes the running window: its file is
            // loaded once.
            if (started == window) {
                showInState(window, int(step.number));
                break;
            }
            // Noted before the yield below, so a second state line for this window takes the short
            // branch above and does not call Main() again.
            started = window;
            // The font and colour lines above only fill fields, so the text is formatted after
            // them and before Main() starts the window.
            pane->formatWholeText();
            showInState(window, int(step.number));
            window->Main(true);
            if (!yield())
                return;
            break;
        case Key::Filter: {
            FilterRow added;
            added.filterString = step.text;
            rowWindow = window;
            // The size before appending is the new row's index: with two rows present it is 2. The
            // command, substitution and schedule lines that follow use it.
            row = pane->filterRows().size();
            pane->filterRows().append(added);
            break;
        }
        default: break;
        }
    }
}
