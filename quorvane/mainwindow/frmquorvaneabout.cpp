// The about box and its colour timer.
#include "quorvane/mainwindow/frmquorvaneabout.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegion>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "appversion.h"
#include "platform/core/settings.h"
#include "platform/ui/doevents.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/history.h"
#include "quorvane/support/images.h"
#include "quorvane/support/report.h"
#include "quorvane/support/state.h"

namespace images = modQuorvane::images;

namespace {
// Builds a frameless dialog laid out in twips, cuts it to a circle and recolours it while it is
// open. The constructor creates the child widgets and ends in Form_Load, which paints, places and
// fills them and starts Timer1. Each timeout goes through paintSurfaces, so surface_ keeps the
// colour last applied. Clicks on the labels arrive through eventFilter and end in the owner's
// openForHelp. The owner also supplies the first colour and the position, so it must not be null.
constexpr int ClientWidth = 5115;
constexpr int ClientHeight = 4005;
constexpr std::uint32_t ButtonFace = 0x8000000Fu;
// A Windows colour value keeps blue in its highest colour byte, so this floor holds blue at 64 or
// more while red and green may be 0.
constexpr std::uint32_t LowestRandomColor = 0x400000;
// bounded() excludes its upper limit, so the timer passes 0xFFFFFF - 0x400000 + 1 = 0xC00000; the
// largest draw, 0xBFFFFF, plus the floor gives exactly 0xFFFFFF.
constexpr std::uint32_t HighestColor = 0xFFFFFF;

QString versionText()
{
    return QStringLiteral("%1.%2.%3").arg(appversion::Major).arg(appversion::Minor).arg(appversion::Revision);
}

void setBack(QWidget* widget, std::uint32_t color)
{
    platform::ui::setWidgetBackColor(widget, platform::ui::fromWinColor(color));
}
}  // namespace

frmQuorvaneAbout::frmQuorvaneAbout(frmQuorvane* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), owner_(owner)
{
    setObjectName(QStringLiteral("frmQuorvaneAbout"));
    // The size must be fixed before Form_Load, which derives the position and the mask from it.
    // The mask is only as wide as the height, so a widget placed beyond 4005 twips from the left
    // would not show.
    setFixedSize(platform::ui::toPixelsX(ClientWidth), platform::ui::toPixelsY(ClientHeight));

    Frame1 = new QFrame(this);
    Frame1->setFrameShape(QFrame::NoFrame);
    platform::ui::setTwipsGeometry(Frame1, 0, 0, ClientWidth, ClientHeight);

    // Both icons lie on the same spot and one is shown at a time; the timer swaps them. QLabel has
    // no clicked signal, hence the event filter.
    for (int i = 0; i < 2; ++i) {
        PicIcon[i] = new QLabel(this);
        PicIcon[i]->setPixmap(images::aboutIcon(i, 32));
        PicIcon[i]->setCursor(Qt::PointingHandCursor);
        platform::ui::setTwipsGeometry(PicIcon[i], 360, 300, 480, 480);
        PicIcon[i]->installEventFilter(this);
    }
    PicIcon[1]->hide();

    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setStyleHint(QFont::SansSerif);
    titleFont.setPointSizeF(12);
    titleFont.setBold(true);
    lblTitle = new QLabel(this);
    lblTitle->setFont(titleFont);
    platform::ui::setTwipsGeometry(lblTitle, 1080, 240, 2292, 480);
    lblVersion = new QLabel(this);
    platform::ui::setTwipsGeometry(lblVersion, 1200, 600, 1572, 228);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    platform::ui::setTwipsGeometry(cmdOK, 1270, 1200, 1260, 346);
    lblDisclaimer = new QLabel(
        QStringLiteral("A workbench for the administrator of a network. Use it at your own risk: "
                       "it copies and deletes files on the nodes it is told to."),
        this);
    lblDisclaimer->setWordWrap(true);
    platform::ui::setTwipsGeometry(lblDisclaimer, 240, 1680, 3255, 795);
    lblURL = new QLabel(this);
    lblURL->setCursor(Qt::PointingHandCursor);
    platform::ui::setTwipsGeometry(lblURL, 240, 2640, 3348, 264);
    lblURL->installEventFilter(this);

    Timer1 = new QTimer(this);
    // Two ticks keep the owner's colour, so the first random colour comes on the third, about 1.5
    // seconds after the start.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &frmQuorvaneAbout::Timer1_Timer);
    connect(cmdOK, &QPushButton::clicked, this, &frmQuorvaneAbout::cmdOK_Click);
    Form_Load();
}

void frmQuorvaneAbout::paintSurfaces(std::uint32_t color, bool withVersionLabels)
{
    surface_ = color;
    setBack(Frame1, color);
    setBack(this, color);
    setBack(lblTitle, color);
    setBack(lblURL, color);
    if (withVersionLabels) {
        setBack(lblVersion, color);
        setBack(lblDisclaimer, color);
    }
    setBack(cmdOK, platform::ui::toWinColor(platform::ui::fromWinColor(ButtonFace)));
}

void frmQuorvaneAbout::Form_Load()
{
    TimerTicks = 0;
    paintSurfaces(owner_->BackColor(), true);
    // The box is offset from the owner's corner by half its own size, not centred on the owner:
    // with the owner at x 100 and a box 341 wide, x becomes 270.
    const QRect main = owner_->frameGeometry();
    move(main.left() + width() / 2, main.top() + height() / 2 + platform::ui::toPixelsY(128));
    // A circle as wide as the window is high, at the top left.
    setMask(QRegion(0, 0, height(), height(), QRegion::Ellipse));
    lblVersion->setText(QStringLiteral("Version ") + versionText());
    lblTitle->setText(modQuorvane::ProgramTitle());
    lblURL->setText(QStringLiteral("Contact The Developer"));
    Timer1->start();
}

void frmQuorvaneAbout::Timer1_Timer()
{
    if (TimerTicks < 2) {
        ++TimerTicks;
        paintSurfaces(owner_->BackColor(), true);
    } else {
        // A new colour of at least 0x400000 that is still an RGB colour.
        RandomColor = LowestRandomColor + QRandomGenerator::global()->bounded(HighestColor - LowestRandomColor + 1);
        // Read before either label changes, so the two stay opposite: true hides icon 0 and shows
        // icon 1.
        const bool firstShown = !PicIcon[0]->isHidden();
        PicIcon[0]->setHidden(firstShown);
        PicIcon[1]->setHidden(!firstShown);
        paintSurfaces(RandomColor, true);
    }
    platform::ui::DoEvents();
}

void frmQuorvaneAbout::cmdOK_Click()
{
    accept();
}

void frmQuorvaneAbout::lblURL_Click()
{
    const QString contact = platform::settings::contactAddress();
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(contact);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), modQuorvane::ProgramTitle() + QLatin1Char(' ') + versionText());
    query.addQueryItem(QStringLiteral("body"), modQuorvane::state().LocalOSVersion);
    mail.setQuery(query);
    // Full encoding turns the spaces in the subject into %20. openForHelp reports a failure in a
    // box owned by this dialog, so accept() has to wait until it returns.
    owner_->openForHelp(mail.toString(QUrl::FullyEncoded), this);
    modQuorvane::WriteHistory(QStringLiteral("mailto:") + contact, true, modQuorvane::HeadingColor);
    accept();
}

void frmQuorvaneAbout::PicIcon_Click(int /*index*/)
{
    owner_->openForHelp(platform::settings::makerWebSite(), this);
}

bool frmQuorvaneAbout::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first because the cast is valid only for a mouse event.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lblURL) {
            lblURL_Click();
            return true;
        }
        for (int i = 0; i < 2; ++i)
            if (watched == PicIcon[i]) {
                PicIcon_Click(i);
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}
