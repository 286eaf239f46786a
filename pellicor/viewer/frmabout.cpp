/*
 * Builds and runs the about box, a frameless dialog cut to a circle. showFor() creates it and runs
 * it modally; the constructor places the widgets and then calls Form_Load() for the mask and the
 * texts. The buttons report through signals, while the icon and the link are plain labels whose
 * clicks arrive through eventFilter(). The link is tried with the desktop's opener first and with
 * a program of the user's choice second, and a program that cannot be started leads to a message
 * box.
 */
#include "pellicor/viewer/frmabout.h"

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QStyle>
#include <cmath>
#include <optional>

#include "appversion.h"
#include "pellicor/viewer/modtarvik.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/settings.h"
#include "platform/core/shell.h"
#include "platform/core/sysinfotool.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"

namespace msg = platform::ui::msg;

namespace {

// Places and sizes in this form are in twips, 1440 to the inch, and become pixels when they are
// applied: at 15 twips to a pixel the window is 341 by 260 pixels.
constexpr int WidthTwips = 5115;
constexpr int HeightTwips = 3900;
constexpr std::uint32_t LightGrey = 0xE0E0E0;
const QString MakerName = QStringLiteral("Tessavolt");

QFont fontOf(const QString& family, double points, bool bold, bool underline = false)
{
    QFont result(family);
    // Where the named family is not installed, the hint steers Qt's substitute towards a sans
    // serif one.
    result.setStyleHint(QFont::SansSerif);
    result.setPointSizeF(points);
    result.setBold(bold);
    result.setUnderline(underline);
    return result;
}

QLabel* label(QWidget* parent, const QFont& font, int left, int top, int width, int height)
{
    auto* result = new QLabel(parent);
    result->setFont(font);
    platform::ui::setTwipsGeometry(result, left, top, width, height);
    return result;
}

}  // namespace

frmAbout::frmAbout(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(platform::ui::toPixelsX(WidthTwips), platform::ui::toPixelsY(HeightTwips));
    platform::ui::setWidgetBackColor(this, platform::ui::fromWinColor(LightGrey));

    Frame1 = new QFrame(this);
    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setAutoFillBackground(true);
    platform::ui::setWidgetBackColor(Frame1, platform::ui::fromWinColor(LightGrey));
    platform::ui::setTwipsGeometry(Frame1, 0, 360, 3936, 2892);

    PicIcon = new QLabel(Frame1);
    PicIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(64));
    PicIcon->setScaledContents(true);
    PicIcon->setCursor(Qt::PointingHandCursor);
    platform::ui::setTwipsGeometry(PicIcon, 120, 240, 1140, 1188);
    // A QLabel has no clicked signal, so its mouse events are watched instead.
    PicIcon->installEventFilter(this);

    const QString sansSerif = QStringLiteral("MS Sans Serif");
    lblTitle = label(Frame1, fontOf(QStringLiteral("Tahoma"), 7.5, true), 1248, 240, 2532, 480);
    lblTitle->setWordWrap(true);
    lblVersion = label(Frame1, fontOf(sansSerif, 8.25, true), 1248, 720, 1848, 228);
    cmdOK = new QPushButton(QStringLiteral("OK"), Frame1);
    cmdOK->setFont(fontOf(sansSerif, 8.25, false));
    // Enter presses OK, which matters in a window that has no title bar and so no close button
    // there.
    cmdOK->setDefault(true);
    platform::ui::setTwipsGeometry(cmdOK, 240, 1560, 1260, 346);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), Frame1);
    cmdSysInfo->setFont(fontOf(sansSerif, 8.25, false));
    // An auto-default button takes over Enter while it has the focus; with this off, Enter stays
    // with OK.
    cmdSysInfo->setAutoDefault(false);
    platform::ui::setTwipsGeometry(cmdSysInfo, 2196, 1572, 1245, 346);
    lblDisclaimer = label(Frame1, fontOf(sansSerif, 8.25, true), 240, 2040, 3252, 312);
    lblURL = label(Frame1, fontOf(sansSerif, 8.25, true, true), 240, 2400, 3348, 264);
    lblURL->setCursor(Qt::PointingHandCursor);
    lblURL->installEventFilter(this);
    Comdlg1 = new platform::ui::CommonDialog(this);

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    // This comes last because it writes into the labels created above.
    Form_Load();
}

void frmAbout::showFor(QWidget* owner)
{
    // On the heap: the owner may be closed (and deleted) while the box runs.
    QPointer<frmAbout> about = new frmAbout(owner);
    // The box opens at the owner's top left corner, so owner must not be null.
    about->move(owner->frameGeometry().topLeft());
    platform::ui::execModal(about);
    // If closing the owner has already deleted the box, the QPointer is null and delete does
    // nothing; a plain pointer would be deleted twice.
    delete about.data();
}

void frmAbout::Form_Load()
{
    // A circle as wide as the window is high, at its left.
    const int diameter = int(std::lround(HeightTwips / platform::ui::twipsPerPixelY()));
    // What lies outside the mask is neither drawn nor clickable. At 15 twips to a pixel the
    // diameter is 260, so the 81 pixels of the window to its right disappear, and a widget has to
    // lie within the circle to be usable.
    setMask(QRegion(0, 0, diameter, diameter, QRegion::Ellipse));
    lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                            .arg(appversion::Major)
                            .arg(appversion::Minor)
                            .arg(appversion::Revision));
    // The year is taken from the clock whenever a box is built, so it is the current one and not
    // that of the build.
    lblTitle->setText(modTarvik::ProgramTitle() + QStringLiteral(", a real-time log viewer. Copyright ") + MakerName +
                      QLatin1Char(' ') + QString::number(QDate::currentDate().year()));
    lblDisclaimer->setText(QStringLiteral("Use it at your own risk."));
    lblURL->setText(MakerName);
}

// The tool is looked for in its fixed folder, then in the folders the
// registry names.
void frmAbout::StartSysInfo()
{
    if (const std::optional<QString> tool = platform::sysinfotool::find()) {
        platform::process::Request request;
        request.kind = platform::process::Kind::Program;
        request.program = *tool;
        // Only a successful start returns here; a tool that is not found and one that does not
        // start both end in the message below.
        if (platform::process::start(request).ok)
            return;
    }
    platform::ui::msgBox(QStringLiteral("System Information Is Unavailable At This Time"), msg::Exclamation,
                         modTarvik::ProgramTitle(), this);
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

// The desktop's opener is the browser; without one the user picks a
// program, which is given the address as its one argument.
void frmAbout::lblURL_Click()
{
    const QString address = platform::settings::makerWebSite();
    QString reason;
    platform::ui::setMousePointer(this, platform::ui::MousePointer::Hourglass);
    // As with ShellExecute, a result above 32 means success and the lower values are failures.
    const bool opened = platform::shell::execute(QStringLiteral("open"), address, &reason) > 32;
    // The pointer is restored before the result is looked at, so the hourglass stays neither after
    // a success nor behind the file dialog.
    platform::ui::setMousePointer(this, platform::ui::MousePointer::Default);
    if (opened)
        return;
    Comdlg1->DialogTitle = QStringLiteral("Please select a browser:");
    // Comdlg1 lives as long as the box, so its settings are set afresh for each showing.
    Comdlg1->Filter.clear();
    Comdlg1->Flags = 0;
    // Cancelling, or an empty name, ends the attempt without a message.
    if (!Comdlg1->ShowOpen() || Comdlg1->FileName.isEmpty())
        return;
    // The chosen name is mapped to a local path for starting, while the failure message shows it
    // as it was chosen.
    const platform::paths::Mapped browser = platform::paths::toLocal(Comdlg1->FileName);
    platform::process::Started started;
    if (browser.ok()) {
        platform::process::Request request;
        request.program = browser.path;
        request.arguments = QStringList{address};
        platform::ui::setMousePointer(this, platform::ui::MousePointer::Hourglass);
        started = platform::process::start(request);
        platform::ui::setMousePointer(this, platform::ui::MousePointer::Default);
    } else {
        // The mapping's reason takes the place of the one start() gives, so the message below
        // serves both failures.
        started.error = browser.error;
    }
    if (!started.ok)
        platform::ui::msgBox(QStringLiteral("Can't start ") + Comdlg1->FileName + QStringLiteral("\r\n") + started.error,
                             msg::Critical, modTarvik::ProgramTitle(), this);
}

void frmAbout::PicIcon_Click()
{
    const QString rule = QString(22, QLatin1Char('_'));
    platform::ui::msgBox(QStringLiteral("\r\n") + rule + QStringLiteral("\r\n") +
                             QStringLiteral("Pellicor follows files as they grow.\r\n") +
                             QStringLiteral("Written for the administrators of Windows-style networks.\r\n") +
                             QStringLiteral("Thanks to everyone who reported a log it could not follow.\r\n") + rule +
                             QStringLiteral("\r\n"),
                         msg::Information, MakerName, this);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // The release of the left button counts as the click, not its press. The type is tested first
    // because the cast to QMouseEvent is valid only for a mouse event.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lblURL) {
            lblURL_Click();
            // Returning true ends the handling of the event, so the label itself does not receive
            // it.
            return true;
        }
        if (watched == PicIcon) {
            PicIcon_Click();
            return true;
        }
    }
    // Everything else, other mouse buttons included, takes its normal course.
    return QDialog::eventFilter(watched, event);
}
