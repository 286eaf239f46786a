/*
 * Shows a tip window for registered widgets, as a rounded box or as a balloon with a tail towards
 * the pointer. The object filters the events of each tool: a tooltip event leads through showTip
 * to place, which picks the side of the pointer, moves the window and cuts its mask. Geometry
 * comes from layout alone, which contentSize, place and paintEvent each run afresh, so a change to
 * the text, title, icon or maximum width has to go through relayout to keep window and drawing in
 * step. Hiding leaves current_ set, which is why relayout also checks visibility.
 */
#include "platform/ui/balloontip.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace platform::ui {

namespace {
constexpr int Margin = 8;        // inside the box
constexpr int IconSize = 16;
constexpr int IconGap = 6;       // between the icon and the title
constexpr int TitleGap = 4;      // between the title line and the text
constexpr int TailHeight = 12;   // balloons only
constexpr int TailWidth = 14;
constexpr int TailInset = 18;    // the tail's tip from the box's left
constexpr int Radius = 6;
constexpr int PointerHeight = 18;  // below the pointer's hot spot

// Red sits in the lowest byte and blue in the third: the default background 0xE1FFFF gives red
// 255, green 255 and blue 225, a pale yellow. The top byte is ignored.
QColor toColor(std::uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

// Asked only when the icon number is above 0, so the default case serves 1 and also numbers above
// 3.
QStyle::StandardPixmap iconPixmap(int icon)
{
    switch (icon) {
    case 2: return QStyle::SP_MessageBoxWarning;
    case 3: return QStyle::SP_MessageBoxCritical;
    default: return QStyle::SP_MessageBoxInformation;
    }
}
}  // namespace

BalloonTip::BalloonTip(QWidget* parent, bool balloon, bool alwaysTip)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), balloon_(balloon), alwaysTip_(alwaysTip)
{
    // Showing the tip must not take activation from the tool's window, because without alwaysTip_
    // the filter shows tips only over an active window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Round corners: outside the box the window is see-through where the
    // window system composes, and cut off by the mask where it does not.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

// Switching off also hands tooltip events back to Qt. A direct call of showTip does not look at
// active_ and still shows the tip.
void BalloonTip::activate(bool on)
{
    active_ = on;
    if (!on)
        hide();
}

void BalloonTip::addTool(QWidget* tool, const QString& text)
{
    if (!tool)
        return;
    // Adding a tool again only replaces its text; the filter and the destroyed connection are set
    // up once.
    if (!tools_.contains(tool)) {
        tool->installEventFilter(this);
        const QWidget* key = tool;
        // The captured pointer is used as a key and never dereferenced, since the widget is
        // already being torn down. Qt clears a QPointer before it emits destroyed, so a null
        // current_ can mean the dying tool was the one shown.
        connect(tool, &QObject::destroyed, this, [this, key] {
            tools_.remove(key);
            if (!current_ || current_ == key)
                hide();
        });
    }
    tools_.insert(tool, text);
    if (current_ == tool)
        relayout();
}

void BalloonTip::updateTipText(QWidget* tool, const QString& text)
{
    const auto found = tools_.find(tool);
    if (found == tools_.end())
        return;
    *found = text;
    if (current_ == tool)
        relayout();
}

QString BalloonTip::tipText(const QWidget* tool) const { return tools_.value(tool); }

bool BalloonTip::hasTool(const QWidget* tool) const { return tools_.contains(tool); }

void BalloonTip::setTipBackColor(std::uint32_t color)
{
    // Colours do not change the geometry, so a repaint is enough here.
    back_ = color;
    update();
}

void BalloonTip::setTipTextColor(std::uint32_t color)
{
    fore_ = color;
    update();
}

void BalloonTip::setMaxTipWidth(int pixels)
{
    maxWidth_ = pixels;
    relayout();
}

void BalloonTip::setTitle(const QString& title, int icon)
{
    title_ = title;
    icon_ = icon;
    relayout();
}

void BalloonTip::showTip(QWidget* tool, const QPoint& globalPos)
{
    if (!tool || !tools_.contains(tool) || tools_.value(tool).isEmpty())
        return;
    // Must come before place, since layout finds the text through current_. The anchor is kept so
    // that relayout can place the tip again without a new event.
    current_ = tool;
    anchor_ = globalPos;
    place(globalPos);
    show();
    raise();
    // On a tip that is already visible show does nothing, so a change of tool needs its own
    // repaint.
    update();
}

bool BalloonTip::eventFilter(QObject* watched, QEvent* event)
{
    auto* tool = qobject_cast<QWidget*>(watched);
    if (tool && tools_.contains(tool)) {
        switch (event->type()) {
        case QEvent::ToolTip:
            if (active_) {
                // With alwaysTip_ set, tools in a background window get their tip too. The event
                // is consumed even when no tip is shown.
                if (alwaysTip_ || tool->isActiveWindow())
                    showTip(tool, static_cast<QHelpEvent*>(event)->globalPos());
                return true;  // in place of Qt's own tooltip
            }
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            if (current_ == tool)
                hide();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        // The tip goes away, but the press or wheel still travels on to the tool.
        case QEvent::Wheel: hide(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BalloonTip::mousePressEvent(QMouseEvent* event)
{
    hide();
    QWidget::mousePressEvent(event);
}

QSize BalloonTip::contentSize() const
{
    // The box excludes the tail, so a balloon's window is 12 pixels taller, whichever side the
    // tail is on.
    const Layout l = layout();
    return l.box.size() + QSize(0, balloon_ ? TailHeight : 0);
}

BalloonTip::Layout BalloonTip::layout() const
{
    QFont titleFont = font();
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    const QString text = current_ ? tools_.value(current_) : QString();

    QSize titleSize(0, 0);
    if (!title_.isEmpty() || icon_ > 0) {
        const int iconWidth = icon_ > 0 ? IconSize + (title_.isEmpty() ? 0 : IconGap) : 0;
        titleSize = QSize(iconWidth + titleMetrics.horizontalAdvance(title_),
                          std::max(icon_ > 0 ? IconSize : 0, titleMetrics.height()));
    }
    // The limit covers the whole box: 300 leaves 284 pixels for text. With no limit the huge width
    // means that lines break only where the text has breaks. The title is not wrapped and can
    // widen the box past the limit.
    const int wrapWidth = maxWidth_ > 0 ? std::max(maxWidth_ - 2 * Margin, 1) : 1 << 20;
    const QRect textBounds =
        fontMetrics().boundingRect(QRect(0, 0, wrapWidth, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, text);

    const int contentWidth = std::max(titleSize.width(), textBounds.width());
    const int titleBlock = titleSize.height() > 0 ? titleSize.height() + TitleGap : 0;
    // A balloon is at least 38 pixels wide (18 + 14 + 6), so that the tail fits beside the rounded
    // corners even under a very short text.
    const int boxWidth = std::max(contentWidth + 2 * Margin, balloon_ ? TailInset + TailWidth + Radius : 0);
    const int boxHeight = titleBlock + textBounds.height() + 2 * Margin;

    Layout l;
    const int top = balloon_ && tailAtTop_ ? TailHeight : 0;
    l.box = QRect(0, top, boxWidth, boxHeight);
    l.titleLine = QRect(Margin, top + Margin, contentWidth, titleSize.height());
    l.text = QRect(Margin, top + Margin + titleBlock, contentWidth, textBounds.height());
    return l;
}

void BalloonTip::place(const QPoint& globalPos)
{
    const QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);

    tailAtTop_ = true;
    QSize size = contentSize();
    int y = globalPos.y() + PointerHeight;
    // The tip moves above only if it fits there; otherwise it stays below. On a screen 1080 high,
    // a pointer at 1050 and a height of 60 give 1128 below, so y becomes 990 and the tail ends at
    // the pointer.
    if (y + size.height() > available.bottom() + 1 && globalPos.y() - size.height() >= available.top()) {
        tailAtTop_ = false;  // no room below the pointer: above it, the tail down
        size = contentSize();
        y = globalPos.y() - size.height();
    }
    int x = globalPos.x() - (balloon_ ? TailInset : 0);
    // The inner max keeps the clamp's range valid for a tip wider than the screen, which then
    // starts at the left edge.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    // The tail follows the pointer when the box was pushed sideways: with the pointer at 1900, a
    // width of 200 and a screen 1920 wide, x is 1720 and the tail's tip 180. The bounds keep its
    // base clear of the rounded corners.
    tailX_ = std::clamp(globalPos.x() - x, Radius + TailWidth, std::max(Radius + TailWidth, size.width() - Radius));

    setGeometry(x, y, size.width(), size.height());

    // Only the box (and its tail) belong to the window.
    QPainterPath shape;
    // Computed again because tailAtTop_ and with it the box's top are settled only now.
    const Layout l = layout();
    shape.addRoundedRect(QRectF(l.box), Radius, Radius);
    if (balloon_) {
        QPolygonF tail;
        if (tailAtTop_)
            tail << QPointF(tailX_ - TailWidth, TailHeight + 1) << QPointF(tailX_, 0) << QPointF(tailX_, TailHeight + 1);
        else
            tail << QPointF(tailX_ - TailWidth, l.box.bottom()) << QPointF(tailX_, size.height())
                 << QPointF(tailX_, l.box.bottom());
        QPainterPath tailPath;
        tailPath.addPolygon(tail);
        shape = shape.united(tailPath);
    }
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void BalloonTip::relayout()
{
    if (isVisible() && current_)
        place(anchor_);
    update();
}

void BalloonTip::paintEvent(QPaintEvent*)
{
    const Layout l = layout();
    const QColor back = toColor(back_);
    const QColor fore = toColor(fore_);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath shape;
    // Half a pixel inwards puts the one-pixel outline on pixel centres, so it is drawn sharp and
    // stays inside the mask.
    shape.addRoundedRect(QRectF(l.box).adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);
    if (balloon_) {
        QPolygonF tail;
        if (tailAtTop_)
            tail << QPointF(tailX_ - TailWidth, TailHeight + 0.5) << QPointF(tailX_, 0.5)
                 << QPointF(tailX_, TailHeight + 0.5);
        else
            tail << QPointF(tailX_ - TailWidth, l.box.bottom() - 0.5) << QPointF(tailX_, height() - 0.5)
                 << QPointF(tailX_, l.box.bottom() - 0.5);
        QPainterPath tailPath;
        tailPath.addPolygon(tail);
        tailPath.closeSubpath();
        shape = shape.united(tailPath);
    }
    painter.setPen(QPen(back.darker(160), 1));
    painter.setBrush(back);
    painter.drawPath(shape);

    painter.setPen(fore);
    if (l.titleLine.height() > 0) {
        int x = l.titleLine.left();
        if (icon_ > 0) {
            const QPixmap icon = style()->standardIcon(iconPixmap(icon_), nullptr, this).pixmap(IconSize, IconSize);
            painter.drawPixmap(x, l.titleLine.top() + (l.titleLine.height() - IconSize) / 2, icon);
            x += IconSize + IconGap;
        }
        // The same bold font that layout measured with; another one could cut the title off.
        QFont titleFont = font();
        titleFont.setBold(true);
        painter.setFont(titleFont);
        // QRect::right is the last pixel inside, hence the + 1 for the width left after the icon.
        painter.drawText(QRect(x, l.titleLine.top(), l.titleLine.right() - x + 1, l.titleLine.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, title_);
        painter.setFont(font());
    }
    const QString text = current_ ? tools_.value(current_) : QString();
    painter.drawText(l.text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace platform::ui
