#include "pellicor/viewer/tailpane.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTextCharFormat>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "pellicor/filters/frmfilters.h"
#include "pellicor/viewer/core/textlimit.h"
#include "pellicor/viewer/frmfind.h"
#include "pellicor/viewer/modtarvik.h"
#include "pellicor/viewer/state.h"
#include "platform/core/process.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/logview.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"

namespace pellicor::viewer {

namespace {

constexpr int ChildInterval = 750;
constexpr int FreeStandingInterval = 500;
constexpr std::uint32_t ChildViewColor = 0xE0E0E0;
constexpr std::uint32_t DisabledViewColor = 0xFFFFFF;
constexpr int SystemWindowColor = 5;
constexpr int RightMarginTwips = 65535;
constexpr int DesignWidthTwips = 6945;
constexpr int DesignHeightTwips = 3015;
constexpr int MinViewWidthTwips = 120;
constexpr int WideWindowTwips = 11000;
// The most characters a complete progress bar has: that of a window wider
// than any screen (a configuration file may give a window a width of
// millions of pixels, and the scale serves every window).
constexpr double MaxProgressScale = 1000;
// A count beyond its total gives a longer bar, but never one longer than this.
constexpr qint64 MaxProgressBars = 2 * qint64(MaxProgressScale);
const QString DisabledMark = QStringLiteral(" (DISABLED)");
const QString Blanks = QStringLiteral("    ");

// The picture of the filter-activity panel: a lit bulb.
QPixmap activityPicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(120, 90, 0));
    painter.setBrush(QColor(255, 220, 40));
    painter.drawEllipse(QRectF(3, 1, 10, 10));
    painter.setBrush(QColor(150, 150, 150));
    painter.drawRect(QRectF(5.5, 11, 5, 4));
    return picture;
}

}  // namespace

TailPane::TailPane(Host host, const QString& fileName, QWidget* captionWindow, QWidget* parent)
    : QWidget(parent), host_(host), strFileName_(fileName), captionWindow_(captionWindow)
{
    lstLog = new platform::ui::LogView(this);
    lstLog->setTextLimit(viewTextLimit());
    lstLog->setBackColor(platform::ui::fromWinColor(host == Host::Child ? ChildViewColor
                                                                        : platform::ui::SystemColorFlag | SystemWindowColor));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(9.75);
    lstLog->setFont(font);
    lstLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (RightClick)
            RightClick->popup(lstLog->viewport()->mapToGlobal(at));
    });

    Poller = new QTimer(this);
    interval_ = host == Host::Child ? ChildInterval : FreeStandingInterval;
    Poller->setInterval(interval_);
    connect(Poller, &QTimer::timeout, this, &TailPane::Poller_Timer);
    filterPacer_ = new QTimer(this);
    filterPacer_->setSingleShot(true);
    connect(filterPacer_, &QTimer::timeout, this, [this] {
        QPointer<TailPane> self(this);
        filterPieces();
        if (self && !bUnloading && !disabled_ && ticked_)
            showFileStatus();  // the count of the occurrences
    });

    using platform::ui::StatusBar;
    StatusBar1 = new StatusBar(this);
    StatusBar1->addPanel(StatusBar::Sizing::Contents, 0, 3000, Qt::AlignLeft, StatusBar::Bevel::Inset);
    StatusBar1->addPanel(StatusBar::Sizing::Spring, 0, 1500, Qt::AlignLeft, StatusBar::Bevel::Inset);
    StatusBar1->addPanel(StatusBar::Sizing::Fixed, 400, 400, Qt::AlignLeft, StatusBar::Bevel::Inset, activityPicture());
    StatusBar1->panelLabel(3)->setToolTip(QStringLiteral("Click here to see recent filter activity"));
    StatusBar1->setPanelVisible(3, false);
    // At the window's size a panel that does not fit beside the others goes
    // to a row of its own rather than cut its text; the view gives way.
    StatusBar1->setWrapping(true);
    connect(StatusBar1, &platform::ui::StatusBar::rowsChanged, this, &TailPane::fitViewAndBar);
    resize(sizeHint());
}

QSize TailPane::sizeHint() const
{
    return {platform::ui::toPixelsX(DesignWidthTwips), platform::ui::toPixelsY(DesignHeightTwips)};
}

TailPane::~TailPane() = default;

QString TailPane::statusText(int panel) const
{
    return StatusBar1->panelText(panel);
}

void TailPane::setOwnPollInterval(int ms)
{
    interval_ = ms;
    ownInterval_ = true;
    if (ms > 0)
        Poller->setInterval(ms);  // a running timer goes on at the new interval
    else
        Poller->stop();  // a timer of no interval would never rest
}

void TailPane::nameFile()
{
    strShortName = strFileName_.mid(
        std::max(strFileName_.lastIndexOf(QLatin1Char('\\')), strFileName_.lastIndexOf(QLatin1Char('/'))) + 1);
    file_ = resolveFileName(strFileName_);
}

void TailPane::Form_Load()
{
    nameFile();
    lstLog->setRightMargin(RightMarginTwips);
    lstLog->setSelStart(0);
    mSelFontName = QStringLiteral("Courier New");
    mSelFontSize = 10;
    mSelBold = false;
    mSelItalic = false;
}

void TailPane::Main(bool bSkip)
{
    QPointer<TailPane> self(this);
    platform::ui::setMousePointer(captionWindow_, platform::ui::MousePointer::Hourglass);
    platform::ui::DoEvents();
    if (!self)
        return;
    if (bUnloading) {
        platform::ui::setMousePointer(captionWindow_, platform::ui::MousePointer::Default);
        return;
    }

    FileError error;
    if (file_.local.isEmpty())
        error = FileError{EINVAL, file_.error};
    else
        error = follower_.open(file_.local);
    if (error.failed()) {
        if (!bUnloading) {
            const QString lead =
                host_ == Host::Child ? QStringLiteral("Can't position ") : QStringLiteral("Can't read from ");
            reportFailure(lead + strFileName_ + QStringLiteral("\r\n") + error.description +
                          QStringLiteral("\r\nPolling from this Pellicor will be disabled"));
            if (!self)
                return;
            enterDisabled(false, error.description);
        }
        platform::ui::setMousePointer(captionWindow_, platform::ui::MousePointer::Default);
        return;
    }

    lngFileSize = follower_.size();
    lngTailSize = TailFollower::tailSize(lngFileSize);
    lngBytesLoaded = 0;
    if (bSkip || host_ == Host::FreeStanding) {
        follower_.seekTail();
        const qint64 skipTo = lngFileSize - lngTailSize;
        lngBytesLoaded = skipTo > 0 ? 1024 * ((skipTo + 1023) / 1024) : 0;
        if (follower_.position() > 0)
            ShowProgress(lngBytesLoaded, lngFileSize);
    } else {
        follower_.seekLast(viewTextLimit());
        lngBytesLoaded = follower_.position();
    }
    lngCurrentSize = lngFileSize;
    lngLastSize = 0;

    // Everything up to the size the load began with; later growth is the first tick's.
    while (!disabled_ && !bUnloading && follower_.position() < lngFileSize) {
        const qint64 before = follower_.position();
        GetData(false);
        if (!self)
            return;
        if (follower_.position() == before)
            break;
    }
    if (bUnloading) {
        platform::ui::setMousePointer(captionWindow_, platform::ui::MousePointer::Default);
        return;
    }

    strStartTime = modTarvik::panelTime(QDateTime::currentDateTime());
    lstLog->setToolTip(QStringLiteral("Monitor Started On: ") + strStartTime);
    if (!disabled_)  // a disabled window keeps saying why it stopped
        StatusBar1->setPanelText(2, QStringLiteral("Monitor Started On: ") + strStartTime);
    StatusBar1->setPanelText(1, follower_.name() + QStringLiteral(" is ") + modTarvik::sizeText(lngCurrentSize) +
                                    QStringLiteral(" bytes."));
    if (!ownInterval_)
        interval_ = modTarvik::state().PollInterval;
    Poller->setInterval(std::max(interval_, 0));
    restartPoller();
    platform::ui::setMousePointer(captionWindow_, platform::ui::MousePointer::Default);
}

void TailPane::GetData(bool EnableFilters)
{
    strLine.clear();
    QString text;
    qint64 bytes = 0;
    const FileError error = follower_.read(EnableFilters ? TickSlice : LoadSlice, &text, &bytes);
    if (error.failed()) {
        if (!bUnloading)
            failure(QStringLiteral("Can't read from "), error);
        return;
    }
    if (!text.isEmpty()) {
        strLine = text;
        qint64 start = 0;
        qint64 end = 0;
        append(text, &start, &end);
        if (EnableFilters)
            filterNewText(text);
        else
            dispatcher_.skipped(text);
    } else if (EnableFilters && !filterPending_.isEmpty()) {
        filterNewText({});  // the file rests: a line held for its end goes as it is
    }
    if (!EnableFilters) {
        lngBytesLoaded += bytes;
        ShowProgress(lngBytesLoaded, lngFileSize);
        platform::ui::DoEvents();
    }
}

void TailPane::filterNewText(const QString& text)
{
    // The last line, while it has no line end yet and is shorter than an
    // argument can take, waits for its rest (its writer may be writing it
    // now), so that its command gets it whole; it goes as it is once a read
    // finds nothing new.
    filterPending_ += text;
    qsizetype ready = filterPending_.size();
    if (!text.isEmpty()) {
        const qsizetype lineStart = filterPending_.lastIndexOf(QLatin1Char('\n')) + 1;
        if (filterPending_.size() - lineStart < platform::process::argumentRoom().perArgument)
            ready = lineStart;
    }
    filterReady_ = std::max(filterReady_, ready);
    filterPieces();
}

void TailPane::filterPieces()
{
    filterPacer_->stop();
    if (bUnloading)
        return;
    const pellicor::filters::CommandLauncher& launcher = dispatcher_.launcher();
    QPointer<TailPane> self(this);
    QElapsedTimer turn;
    turn.start();
    qsizetype taken = 0;  // of filterPending_
    do {
        if (launcher.full())
            break;
        if (taken < filterReady_) {
            const qsizetype end = pieceEnd(QStringView(filterPending_).first(filterReady_), taken);
            filterText_ = filterPending_.mid(taken, end - taken);
            taken = end;
            const qint64 filteredEnd = lstLog->textLength() - (filterPending_.size() - end);
            ProcessFilters(filteredEnd - filterText_.size(), filteredEnd);
        } else if (!reprocessing_.empty()) {
            reprocessPiece();
        } else {
            break;
        }
        if (!self)
            return;
    } while (!bUnloading && turn.elapsed() < FilterPieceTime);
    filterText_.clear();
    filterPending_.remove(0, taken);
    filterReady_ -= taken;
    if (filtersBehind() && !bUnloading)
        filterPacer_->start(launcher.full() ? LineEndWait : 0);
}

void TailPane::append(const QString& text, qint64* start, qint64* end)
{
    // The text goes in in the window's text format; the view drops its
    // oldest lines beyond the limit in the same step.
    QTextCharFormat format;
    format.setForeground(platform::ui::fromWinColor(mSelColor));
    format.setFontFamilies({mSelFontName});
    format.setFontWeight(mSelBold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(mSelItalic);
    if (mSelFontSize > 0)
        format.setFontPointSize(mSelFontSize);
    format.setFontStrikeOut(mSelStrikeThru);
    format.setFontUnderline(mSelUnderline);
    lstLog->setTextLimit(viewTextLimit());
    lstLog->appendText(text, format);
    *end = lstLog->textLength();
    *start = std::max<qint64>(*end - text.size(), 0);
    // The caret goes after the new text, once.
    lstLog->setSelStart(*end);
    lstLog->ensureCursorVisible();
}

void TailPane::ShowProgress(qint64 intCurrent, qint64 TotalRecords)
{
    if (TotalRecords <= 0)
        return;
    const double ratio = double(intCurrent) / double(TotalRecords);
    const double percent = std::min(100.0, 100.0 * ratio);
    const double scaled = std::nearbyint(modTarvik::state().ProgressScale * ratio);
    const auto bars = static_cast<qint64>(std::clamp(scaled, 0.0, double(MaxProgressBars)));
    QString number = QString::number(percent, 'f', 2);
    if (number.startsWith(QLatin1String("0.")))
        number.remove(0, 1);
    StatusBar1->setPanelText(1, number + QStringLiteral("% ") + QString(std::max<qint64>(bars, 0), QLatin1Char('|')));
    StatusBar1->setPanelText(2, modTarvik::sizeText(lngBytesLoaded) + QStringLiteral(" of ") +
                                    modTarvik::sizeText(lngFileSize) + QStringLiteral(" bytes."));
}

void TailPane::Poller_Timer()
{
    Poller->stop();
    // The commands of the filters wait in queues of bounded memory: while
    // they are full, or the filters are still behind with what was read,
    // what was added waits in the file.
    if (dispatcher_.launcher().full() || filtersBehind()) {
        if (!disabled_ && !bUnloading)
            Poller->start(LineEndWait);
        return;
    }
    if (!catchingUp_)
        roundStart_.start();
    FileError error;
    const TailFollower::Change change = follower_.check(&error);
    if (error.failed()) {
        if (!bUnloading)
            failure(QStringLiteral("Can't access "), error);
        return;
    }
    if (change != TailFollower::Change::None || catchingUp_ || !follower_.atEnd() || !ticked_ ||
        !filterPending_.isEmpty()) {
        QPointer<TailPane> self(this);
        GetData(true);
        if (!self || disabled_ || bUnloading)
            return;
        ticked_ = true;
        catchingUp_ = !follower_.atEnd();
        lngCurrentSize = follower_.size();
        showFileStatus();
    }
    if (follower_.missing())
        StatusBar1->setPanelText(2, QStringLiteral("Missing: waiting for ") + strFileName_ +
                                        QStringLiteral(" to be created again.") + Blanks);
    lngLastSize = lngCurrentSize;
    restartPoller();
}

void TailPane::showFileStatus()
{
    QString sizes = follower_.name() + QStringLiteral(" is ") + modTarvik::sizeText(lngCurrentSize) +
                    QStringLiteral(" bytes.") + Blanks;
    if (filterRowCount() > 0)
        sizes += QStringLiteral("Filters Vectored: ") + QString::number(intFiltersVectored) + Blanks;
    StatusBar1->setPanelText(1, sizes);
    StatusBar1->setPanelText(2, QStringLiteral("Last Modified: ") + modTarvik::panelTime(follower_.lastModified()) +
                                    Blanks);
}

void TailPane::restartPoller()
{
    if (disabled_ || bUnloading)
        return;
    if (catchingUp_) {
        Poller->start(0);  // the rest of a large addition follows at once, after other events
    } else if (!filterPending_.isEmpty()) {
        // A line held for its end: its rest, or the file at rest, is seen soon.
        Poller->start(interval_ > 0 ? std::min(interval_, LineEndWait) : 0);
    } else if (interval_ > 0) {
        // The next tick an interval after this one began, so that what is
        // written waits at most one interval to be read.
        const qint64 spent = roundStart_.isValid() ? roundStart_.elapsed() : 0;
        Poller->start(int(std::clamp<qint64>(interval_ - spent, 0, interval_)));
    }
}

void TailPane::failure(const QString& lead, const FileError& error)
{
    QPointer<TailPane> self(this);
    reportFailure(lead + follower_.name() + QStringLiteral(" error: ") + QString::number(error.number) +
                  QStringLiteral("\r\n") + error.description +
                  QStringLiteral("\r\nPolling from this Pellicor will be disabled."));
    if (self)
        enterDisabled(true, error.description);
}

void TailPane::reportFailure(const QString& text)
{
    if (reportWithoutWaiting)
        platform::ui::msgBoxModeless(text, platform::ui::msg::Critical, captionWindow_->windowTitle(), this);
    else
        platform::ui::msgBox(text, platform::ui::msg::Critical, captionWindow_->windowTitle(), this);
}

void TailPane::enterDisabled(bool disableView, const QString& reason)
{
    disabled_ = true;
    Poller->stop();
    lstLog->setBackColor(platform::ui::fromWinColor(DisabledViewColor));
    lstLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (!captionWindow_->windowTitle().endsWith(DisabledMark))
        captionWindow_->setWindowTitle(captionWindow_->windowTitle() + DisabledMark);
    if (disableView)
        lstLog->setEnabled(false);
    StatusBar1->setPanelText(2, QStringLiteral("Polling stopped: ") + reason);
}

void TailPane::Form_Resize()
{
    fitViewAndBar();
    const int innerWidth = platform::ui::toTwipsX(width());
    const double scale = innerWidth >= WideWindowTwips ? innerWidth * 0.0125 : innerWidth * 0.0085;
    modTarvik::state().ProgressScale = std::min(scale, MaxProgressScale);
}

void TailPane::fitViewAndBar()
{
    using namespace platform::ui;
    const int innerWidth = toTwipsX(width());
    const int innerHeight = toTwipsY(height());
    // The bar's height follows its width (its rows).
    StatusBar1->resize(width(), StatusBar1->height());
    StatusBar1->move(0, height() - StatusBar1->height());
    const int statusHeight = toTwipsY(StatusBar1->height());
    const int viewWidth = std::max(innerWidth, MinViewWidthTwips);
    const int viewHeight = innerHeight - statusHeight;
    if (viewHeight >= 0)
        setTwipsGeometry(lstLog, 0, 0, viewWidth, viewHeight);
    // A smaller view still shows the caret, which stands after the newest text.
    lstLog->ensureCursorVisible();
}

void TailPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void TailPane::Form_Unload()
{
    bUnloading = true;
    if (frmFindDialog)
        frmFindDialog->close();
    Poller->stop();
    filterPacer_->stop();
    if (FilterFormLoaded && frmFilterEditor)
        frmFilterEditor->close();
    follower_.close();
}

}  // namespace pellicor::viewer
