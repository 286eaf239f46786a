// The frame's Help menu: the help page or the help text, and the about box.
#include <QFileInfo>
#include <QMdiArea>

#include "pellicor/viewer/core/filename.h"
#include "pellicor/viewer/frmabout.h"
#include "pellicor/viewer/frmtarvik.h"
#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/monitorregistry.h"
#include "pellicor/viewer/state.h"
#include "pellicor/viewer/tailpane.h"
#include "platform/core/settings.h"
#include "platform/core/shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/logview.h"
#include "platform/ui/wincolor.h"

using namespace pellicor::viewer;

using modTarvik::state;

namespace {

const QString HelpTextName = QStringLiteral("Pellicor.README");
constexpr std::uint32_t ButtonFace = platform::ui::SystemColorFlag | 15;
// The failure of the frame's closing: it holds no windows any more.
constexpr int FrameClosed = 91;

// The help text shipped beside the program (PELLICOR_README names another).
QString helpTextFile()
{
    const QString configured = qEnvironmentVariable("PELLICOR_README");
    return configured.isEmpty() ? platform::settings::programFolder() + QLatin1Char('/') + HelpTextName : configured;
}

}  // namespace

void MDITarvik::mnuContents_Click(int /*Index*/)
{
    showHelp(this);
}

void MDITarvik::mnuAbout_Click(int /*Index*/)
{
    frmAbout::showFor(this);
}

// The desktop's opener stands for the browser: when it starts on the help
// page, that is the help. Without it, the help text follows in a maximised
// tail window of the frame.
void MDITarvik::showHelp(QWidget* owner)
{
    const QString page = platform::settings::makerWebSite() + QStringLiteral("/Pellicor.html");
    if (platform::shell::execute(QStringLiteral("open"), page) > 32)
        return;
    const QString helpText = helpTextFile();
    if (!QFileInfo(helpText).isFile())
        return;
    const auto failed = [owner](int number, const QString& description) {
        platform::ui::msgBox(QStringLiteral("Err %1: ").arg(number) + description, platform::ui::msg::Critical,
                             owner->windowTitle(), owner);
    };
    if (closing_) {
        failed(FrameClosed, QStringLiteral("The frame window is closed: it cannot show the help text."));
        return;
    }
    auto* window = new frmTarvik(resolveFileName(helpText).shown);
    TailPane* pane = window->pane();
    if (!window->Form_Load()) {
        // The help text is open already: that window stays as it is.
        delete window;
        failed(DuplicateKeyError, duplicateKeyText());
        return;
    }
    window->setWindowTitle(HelpTextName);
    pane->lstLog->setBackColor(platform::ui::fromWinColor(ButtonFace));
    pane->mSelColor = 0;
    addTailWindow(window);
    window->show();
    window->showMaximized();
    window->Main(false);
}
