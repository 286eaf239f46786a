#include "quorvane/support/images.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace modQuorvane::images {
namespace {

// Every picture is designed on a 16 x 16 grid and scaled to the size asked
// for. Silhouettes are filled with a gradient lit from the top left and
// outlined in a dark shade of their own colour; details inside a silhouette
// (screens, eyes, grid lines) carry no outline.
constexpr qreal kGrid = 16.0;
constexpr qreal kOutline = 1.0;  // outline width, grid units

// The palette.
constexpr QColor kYellow(0xF5, 0xC2, 0x2B);
constexpr QColor kAmber(0xF0, 0x9A, 0x1A);
constexpr QColor kGreen(0x3E, 0xA3, 0x4A);
constexpr QColor kTeal(0x1F, 0x9E, 0x93);
constexpr QColor kBlue(0x35, 0x78, 0xD6);
constexpr QColor kNavy(0x1F, 0x3F, 0x7A);
constexpr QColor kRed(0xD8, 0x3B, 0x2C);
constexpr QColor kGrey(0x9A, 0xA0, 0xA7);
constexpr QColor kCase(0xD5, 0xD9, 0xDE);
constexpr QColor kPaper(0xFB, 0xFB, 0xF8);
constexpr QColor kFolder(0xEE, 0xBD, 0x52);
constexpr QColor kSkin(0xF1, 0xC0, 0x94);
constexpr QColor kBlack(0x2A, 0x2A, 0x2D);
constexpr QColor kGlass(0xE6, 0xEA, 0xEE);

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The outline of a colour: the same hue, much darker.
QColor edgeOf(const QColor& c)
{
    return mix(c, QColor(0x14, 0x14, 0x18), 0.62);
}

// Light falls from the top left: the lit side is paler, the far side deeper.
QBrush litBrush(const QColor& c, const QRectF& r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0.0, mix(c, Qt::white, 0.45));
    g.setColorAt(0.55, c);
    g.setColorAt(1.0, mix(c, Qt::black, 0.15));
    return g;
}

// The same light on a round body.
QBrush sphereBrush(const QColor& c, const QRectF& r)
{
    const QPointF highlight(r.left() + r.width() * 0.32, r.top() + r.height() * 0.30);
    QRadialGradient g(highlight, r.width() * 0.78, highlight);
    g.setColorAt(0.0, mix(c, Qt::white, 0.6));
    g.setColorAt(0.5, c);
    g.setColorAt(1.0, mix(c, Qt::black, 0.2));
    return g;
}

QPen outlinePen(const QColor& fill)
{
    return QPen(edgeOf(fill), kOutline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A silhouette: lit fill, dark outline.
void solid(QPainter& p, const QPainterPath& path, const QColor& c)
{
    p.setPen(outlinePen(c));
    p.setBrush(litBrush(c, path.boundingRect()));
    p.drawPath(path);
}

void sphere(QPainter& p, const QPainterPath& path, const QColor& c)
{
    p.setPen(outlinePen(c));
    p.setBrush(sphereBrush(c, path.boundingRect()));
    p.drawPath(path);
}

// A detail inside a silhouette: flat fill, no outline.
void flat(QPainter& p, const QPainterPath& path, const QBrush& brush)
{
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawPath(path);
}

void stroke(QPainter& p, const QPainterPath& path, const QColor& c, qreal width = kOutline)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

QPainterPath rectPath(const QRectF& r, qreal radius = 0)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(r, radius, radius);
    else
        path.addRect(r);
    return path;
}

QPainterPath ellipsePath(const QPointF& centre, qreal rx, qreal ry)
{
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath polylinePath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    return path;
}

// A centre line widened into a band that can be filled and outlined.
QPainterPath band(const QPainterPath& centreLine, qreal width,
                  Qt::PenCapStyle cap = Qt::RoundCap, Qt::PenJoinStyle join = Qt::RoundJoin)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    return stroker.createStroke(centreLine).simplified();
}

// An arrow: a shaft of the given width along `shaft`, and a head from the
// shaft's end to `tip`.
QPainterPath arrow(const QPainterPath& shaft, qreal width, const QPointF& tip, qreal headHalfWidth,
                   Qt::PenCapStyle cap = Qt::FlatCap)
{
    const QPointF base = shaft.currentPosition();
    QPointF dir = tip - base;
    const qreal len = std::hypot(dir.x(), dir.y());
    dir /= len;
    const QPointF across(-dir.y() * headHalfWidth, dir.x() * headHalfWidth);
    // The head reaches a little back over the shaft so that the two join
    // without a seam.
    const QPointF back = base - dir * 0.01;
    QPainterPath head = polygonPath({back + across, tip, back - across});
    return band(shaft, width, cap, Qt::RoundJoin).united(head).simplified();
}

QPainterPath rotated(const QPainterPath& path, qreal degrees, const QPointF& about = {8, 8})
{
    QTransform t;
    t.translate(about.x(), about.y());
    t.rotate(degrees);
    t.translate(-about.x(), -about.y());
    return t.map(path);
}

// ---- Shared parts ----------------------------------------------------------

// A monitor on a stand; `bezel` is the monitor's frame. With `windows` the
// screen shows two small windows.
void computer(QPainter& p, const QRectF& bezel, const QColor& screen, bool windows = false)
{
    const qreal cx = bezel.center().x();
    // Edges on half units keep the outlines sharp at 16 pixels.
    const bool large = bezel.width() >= 10;
    const qreal neckHalf = large ? 1.5 : 1.0;
    const qreal footHalf = neckHalf + (large ? 2.0 : 1.0);
    const QRectF foot(cx - footHalf, bezel.bottom() + 1.0, 2 * footHalf, 2.0);
    solid(p, rectPath(QRectF(cx - neckHalf, bezel.bottom(), 2 * neckHalf, 1.0)), kGrey);
    solid(p, rectPath(foot, 0.5), kGrey);
    solid(p, rectPath(bezel, 0.8), kCase);

    const QRectF glass = bezel.adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient g(glass.topLeft(), glass.bottomRight());
    g.setColorAt(0, mix(screen, Qt::white, 0.35));
    g.setColorAt(1, mix(screen, Qt::black, 0.25));
    flat(p, rectPath(glass), g);
    if (!windows)
        return;
    // Two windows, each a title bar and a body: an inactive one behind, the
    // active one in front and below it.
    auto window = [&](const QRectF& r, bool active) {
        flat(p, rectPath(r), active ? kPaper : mix(kPaper, kGrey, 0.45));
        flat(p, rectPath(QRectF(r.left(), r.top(), r.width(), 1.0)),
             active ? kNavy : mix(kNavy, kPaper, 0.45));
    };
    const qreal w = glass.width(), h = glass.height();
    window(QRectF(glass.left() + 1, glass.top() + 1, std::round(w * 0.5), std::round(h * 0.55)), false);
    window(QRectF(glass.right() - 1 - std::round(w * 0.45), glass.bottom() - 1 - std::round(h * 0.5),
                  std::round(w * 0.45), std::round(h * 0.5)),
           true);
}

// A folder; `r` is the folder's body below its tab, which stands 2 units
// higher. Edges on half units keep the outlines sharp at 16 pixels.
void folder(QPainter& p, const QRectF& r, bool open)
{
    const QColor backColour = mix(kFolder, Qt::black, 0.12);
    const qreal tabW = std::round(r.width() * 0.38);
    QPainterPath back = polygonPath({{r.left(), r.bottom()},
                                     {r.left(), r.top() - 2},
                                     {r.left() + tabW, r.top() - 2},
                                     {r.left() + tabW + 2, r.top()},
                                     {r.right(), r.top()},
                                     {r.right(), r.bottom()}});
    solid(p, back, backColour);
    if (!open) {
        solid(p, rectPath(QRectF(r.left(), r.top() + 2, r.width(), r.height() - 2)), kFolder);
        return;
    }
    // A sheet of paper stands in the open folder; the front leans forward.
    solid(p, rectPath(QRectF(r.left() + 1.5, r.top() + 1, r.width() - 3.5, r.height() - 3)),
          kPaper);
    const qreal lean = 2.0;
    solid(p,
          polygonPath({{r.left() + lean, r.top() + 4},
                       {r.right() + 1.0, r.top() + 4},
                       {r.right() - lean + 1.0, r.bottom()},
                       {r.left(), r.bottom()}}),
          kFolder);
}

// A question mark in `box`, drawn with a stroke of width `weight`: a hook, a
// stem with a flat end and a square dot, the dot `gap` below the stem.
QPainterPath questionMark(const QRectF& box, qreal weight, qreal gap)
{
    const qreal cx = box.center().x();
    const QRectF dot(cx - weight / 2, box.bottom() - weight, weight, weight);
    const qreal stemEnd = dot.top() - gap;
    // The hook's centre line runs from weight/2 below the top down to the
    // stem at 1.405 r below the hook's centre; leave the stem some length.
    const qreal r = std::min((box.width() - weight) / 2, (stemEnd - box.top() - weight / 2) / 2.6);
    const QPointF c(cx, box.top() + weight / 2 + r);
    const QRectF arcBox(c.x() - r, c.y() - r, 2 * r, 2 * r);

    QPainterPath line;
    line.arcMoveTo(arcBox, 160);
    line.arcTo(arcBox, 160, -220);  // over the top, ending low on the right
    line.quadTo(QPointF(c.x(), c.y() + 1.155 * r), QPointF(c.x(), c.y() + 1.405 * r));
    line.lineTo(c.x(), stemEnd);

    QPainterPath mark = band(line, weight, Qt::FlatCap);
    mark.addRoundedRect(dot, weight * 0.3, weight * 0.3);
    return mark;
}

// A light bulb; lit, it glows and sends out rays.
void bulb(QPainter& p, bool lit)
{
    if (lit) {
        QRadialGradient glow(QPointF(8, 6.5), 7.5);
        glow.setColorAt(0.0, QColor(0xFF, 0xE8, 0x80, 200));
        glow.setColorAt(0.6, QColor(0xFF, 0xE0, 0x60, 90));
        glow.setColorAt(1.0, QColor(0xFF, 0xE0, 0x60, 0));
        flat(p, ellipsePath(QPointF(8, 6.5), 7.5, 7.5), glow);
        const QPen ray(edgeOf(kAmber).lighter(150), 1.0, Qt::SolidLine, Qt::RoundCap);
        p.setPen(ray);
        for (int angle : {180, 225, 270, 315, 0}) {
            const qreal a = qDegreesToRadians(qreal(angle));
            const QPointF dir(std::cos(a), std::sin(a));
            const qreal from = angle == 270 ? 5.6 : 5.8;
            const qreal to = angle == 270 ? 6.3 : 7.2;
            p.drawLine(QPointF(8, 6.5) + dir * from, QPointF(8, 6.5) + dir * to);
        }
    }
    // Screw base and contact.
    solid(p, rectPath(QRectF(6.5, 14, 3, 1.2), 0.5), kBlack);
    solid(p, rectPath(QRectF(5.5, 11.5, 5, 3), 0.5), kGrey);
    stroke(p, polylinePath({{6, 13}, {10, 13}}), edgeOf(kGrey), 0.8);

    // Glass: a round top narrowing to the neck.
    QPainterPath glass = ellipsePath(QPointF(8, 6.5), 4.5, 4.5)
                             .united(polygonPath({{4.8, 8.5}, {11.2, 8.5}, {10.2, 11.5}, {5.8, 11.5}}));
    const QColor colour = lit ? kYellow : kGlass;
    sphere(p, glass, colour);
    // The filament.
    const QColor wire = lit ? mix(kAmber, Qt::white, 0.3) : kGrey;
    stroke(p, polylinePath({{6.8, 11.2}, {6.8, 8.5}, {7.4, 7.4}, {8, 8.5}, {8.6, 7.4}, {9.2, 8.5}, {9.2, 11.2}}),
           lit ? kAmber : wire, 0.8);
}

// The program's arrow, curving up and to the right.
void curvedArrow(QPainter& p, const QColor& colour)
{
    QPainterPath shaft;
    shaft.moveTo(3.0, 14.0);
    shaft.cubicTo(3.0, 8.5, 5.5, 5.5, 10.0, 5.5);
    solid(p, arrow(shaft, 3.2, QPointF(15.2, 5.5), 4.5, Qt::RoundCap), colour);
}

// ---- The numbered images ---------------------------------------------------

void sadFace(QPainter& p)
{
    sphere(p, ellipsePath(QPointF(8, 8), 6.5, 6.5), kYellow);
    const QColor ink = edgeOf(kYellow);
    flat(p, ellipsePath(QPointF(5.8, 6.3), 0.95, 1.3), ink);
    flat(p, ellipsePath(QPointF(10.2, 6.3), 0.95, 1.3), ink);
    QPainterPath mouth;
    mouth.moveTo(5.0, 11.8);
    mouth.quadTo(8.0, 8.6, 11.0, 11.8);
    stroke(p, mouth, ink, 1.1);
}

void checkMark(QPainter& p)
{
    solid(p, band(polylinePath({{2.8, 8.6}, {6.2, 12.0}, {13.4, 3.6}}), 2.8), kGreen);
}

void domain(QPainter& p)
{
    // The network: a cable from each computer to a hub between them.
    stroke(p, polylinePath({{3.5, 10.5}, {3.5, 13.5}, {12.5, 13.5}, {12.5, 10.5}}), edgeOf(kGrey));
    solid(p, rectPath(QRectF(6.5, 12.5, 3, 3), 0.5), kBlue);
    computer(p, QRectF(0.5, 1.5, 6, 6), kBlue);
    computer(p, QRectF(9.5, 1.5, 6, 6), kBlue);
}

void desktop(QPainter& p)
{
    computer(p, QRectF(1.5, 1.5, 13, 10), kBlue);
}

void desktopWithWindows(QPainter& p)
{
    computer(p, QRectF(1.5, 1.5, 13, 10), kBlue, true);
}

void bulbIdle(QPainter& p) { bulb(p, false); }
void bulbLit(QPainter& p) { bulb(p, true); }

void stopwatch(QPainter& p)
{
    // Crown and side button.
    solid(p, rectPath(QRectF(6.5, 2.5, 3, 2)), kGrey);
    solid(p, rectPath(QRectF(5.5, 0.5, 5, 2), 0.6), kGrey);
    solid(p, rotated(rectPath(QRectF(7.2, 2.0, 1.6, 2.5)), 45, QPointF(8, 9)), kGrey);

    const QPointF c(8, 9.5);
    sphere(p, ellipsePath(c, 5.5, 5.5), kPaper);
    const QColor ink = edgeOf(kGrey);
    for (int i = 0; i < 4; ++i) {
        const qreal a = qDegreesToRadians(90.0 * i);
        const QPointF dir(std::cos(a), std::sin(a));
        stroke(p, polylinePath({c + dir * 3.0, c + dir * 3.8}), ink, 0.8);
    }
    stroke(p, polylinePath({c, c + QPointF(2.2, -2.2)}), kRed, 1.0);
    flat(p, ellipsePath(c, 0.8, 0.8), ink);
}

QPainterPath straightArrowUp()
{
    QPainterPath shaft;
    shaft.moveTo(8, 14.8);
    shaft.lineTo(8, 7.5);
    return arrow(shaft, 4.0, QPointF(8, 1.2), 5.2);
}

void arrowUpLeft(QPainter& p) { solid(p, rotated(straightArrowUp(), -45), kGrey); }
void arrowDownLeft(QPainter& p) { solid(p, rotated(straightArrowUp(), -135), kGrey); }

void orgChart(QPainter& p)
{
    // Connectors on half units stay one pixel wide at 16 pixels.
    stroke(p, polylinePath({{7.5, 4.5}, {7.5, 7.5}}), edgeOf(kGrey));
    stroke(p, polylinePath({{2.5, 10.5}, {2.5, 7.5}, {12.5, 7.5}, {12.5, 10.5}}), edgeOf(kGrey));
    solid(p, rectPath(QRectF(4.5, 0.5, 7, 4), 0.6), kBlue);
    solid(p, rectPath(QRectF(0.5, 10.5, 5, 4), 0.6), kGreen);
    solid(p, rectPath(QRectF(10.5, 10.5, 5, 4), 0.6), kGreen);
}

void protocol(QPainter& p)
{
    stroke(p, polylinePath({{4.5, 9.5}, {4.5, 14.5}, {9.0, 14.5}}), edgeOf(kGrey));
    computer(p, QRectF(0.5, 0.5, 8, 6), kTeal);
    computer(p, QRectF(7.5, 6.5, 8, 6), kTeal);
}

void leftRight(QPainter& p)
{
    QPainterPath right;
    right.moveTo(1.5, 4.5);
    right.lineTo(9.5, 4.5);
    solid(p, arrow(right, 2.2, QPointF(14.8, 4.5), 3.4), kGreen);
    QPainterPath left;
    left.moveTo(14.5, 11.5);
    left.lineTo(6.5, 11.5);
    solid(p, arrow(left, 2.2, QPointF(1.2, 11.5), 3.4), kBlue);
}

void globe(QPainter& p)
{
    const QPointF c(8, 8);
    const QPainterPath ball = ellipsePath(c, 6.5, 6.5);
    p.setPen(Qt::NoPen);
    p.setBrush(sphereBrush(kBlue, ball.boundingRect()));
    p.drawPath(ball);
    p.save();
    p.setClipPath(ball);
    const QColor grid = mix(kBlue, Qt::white, 0.65);
    QPainterPath lines;
    lines.addEllipse(c, 2.8, 6.5);
    lines.moveTo(8, 1.5);
    lines.lineTo(8, 14.5);
    for (qreal y : {4.5, 8.0, 11.5}) {
        lines.moveTo(1.5, y);
        lines.lineTo(14.5, y);
    }
    stroke(p, lines, grid, 0.9);
    p.restore();
    stroke(p, ball, edgeOf(kBlue));
}

QPainterPath gear(const QPointF& c, qreal outer, qreal inner, int teeth, qreal hole)
{
    QPolygonF rim;
    const qreal step = 2 * std::numbers::pi / teeth;
    for (int i = 0; i < teeth; ++i) {
        const qreal a = i * step;
        for (auto [offset, radius] : {std::pair{-0.30, inner}, {-0.17, outer}, {0.17, outer}, {0.30, inner}}) {
            const qreal t = a + offset * step;
            rim << c + QPointF(std::cos(t), std::sin(t)) * radius;
        }
    }
    QPainterPath path;
    path.addPolygon(rim);
    path.closeSubpath();
    path.addEllipse(c, hole, hole);
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

void gears(QPainter& p)
{
    solid(p, gear(QPointF(11.3, 11.3), 4.2, 3.1, 7, 1.1), kYellow);
    solid(p, rotated(gear(QPointF(6, 6), 5.5, 4.1, 9, 1.6), 10, QPointF(6, 6)), kGrey);
}

void question(QPainter& p)
{
    solid(p, questionMark(QRectF(3.0, 0.5, 10, 15), 3.0, 2.0), kBlue);
}

void returnArrow(QPainter& p)
{
    QPainterPath shaft;
    shaft.moveTo(13.0, 2.0);
    shaft.lineTo(13.0, 10.0);
    shaft.lineTo(6.5, 10.0);
    solid(p, arrow(shaft, 2.4, QPointF(1.3, 10.0), 3.8, Qt::RoundCap), kBlue);
}

void linkedBlocks(QPainter& p)
{
    const QColor link = edgeOf(kGrey);
    stroke(p, polylinePath({{4, 4}, {12, 4}, {8, 12}, {4, 4}}), link, 1.2);
    solid(p, rectPath(QRectF(1.5, 1.5, 5, 5), 0.6), kRed);
    solid(p, rectPath(QRectF(9.5, 1.5, 5, 5), 0.6), kGreen);
    solid(p, rectPath(QRectF(5.5, 9.5, 5, 5), 0.6), kBlue);
}

void folderClosed(QPainter& p) { folder(p, QRectF(1.5, 4.5, 13, 9), false); }
void folderOpen(QPainter& p) { folder(p, QRectF(1.5, 4.5, 13, 9), true); }

void handWithDocument(QPainter& p)
{
    // The document, its corner folded, with lines of text.
    const QPainterPath sheet = polygonPath({{5.5, 0.5}, {11.5, 0.5}, {14.5, 3.5}, {14.5, 11.5}, {5.5, 11.5}});
    solid(p, sheet, kPaper);
    solid(p, polygonPath({{11.5, 0.5}, {11.5, 3.5}, {14.5, 3.5}}), kCase);
    const QColor text = mix(kBlue, kPaper, 0.35);
    for (qreal y : {3.5, 5.5, 7.5})
        stroke(p, polylinePath({{7.5, y}, {y < 4 ? 10.0 : 12.5, y}}), text, 0.9);

    // The hand holds it from below: the palm and fingers under its lower
    // edge, the thumb over its front.
    QPainterPath hand;
    hand.moveTo(1.0, 10.5);
    hand.cubicTo(4.0, 10.5, 7.0, 11.0, 12.5, 11.0);
    hand.cubicTo(15.0, 11.0, 15.0, 13.5, 12.5, 13.5);
    hand.lineTo(10.5, 13.5);
    hand.cubicTo(10.0, 15.0, 8.0, 15.5, 6.0, 15.5);
    hand.lineTo(1.0, 15.5);
    hand.closeSubpath();
    solid(p, hand, kSkin);
    stroke(p, polylinePath({{9.5, 12.5}, {12.5, 12.5}}), edgeOf(kSkin), 0.8);
    solid(p, rotated(ellipsePath(QPointF(6.5, 10.0), 1.3, 2.4), 30, QPointF(6.5, 10.0)), kSkin);
    solid(p, rectPath(QRectF(-0.5, 9.5, 2.5, 6.5)), kBlue);
}

void noEntry(QPainter& p)
{
    sphere(p, ellipsePath(QPointF(8, 8), 6.5, 6.5), kRed);
    flat(p, rectPath(QRectF(3.5, 6.5, 9, 3), 0.6), kPaper);
}

void stackClosed(QPainter& p)
{
    folder(p, QRectF(4.5, 2.5, 11, 9), false);
    folder(p, QRectF(2.5, 4.5, 11, 9), false);
    folder(p, QRectF(0.5, 6.5, 11, 9), false);
}

void stackOpen(QPainter& p)
{
    folder(p, QRectF(4.5, 2.5, 11, 9), false);
    folder(p, QRectF(2.5, 4.5, 11, 9), false);
    folder(p, QRectF(0.5, 6.5, 11, 9), true);
}

using Drawing = void (*)(QPainter&);

constexpr std::array<Drawing, imageCount> kImages = {
    sadFace,       checkMark,   domain,      desktop,        desktopWithWindows, bulbIdle,
    bulbLit,       stopwatch,   arrowUpLeft, arrowDownLeft,  orgChart,           protocol,
    leftRight,     globe,       gears,       question,       returnArrow,        linkedBlocks,
    folderClosed,  folderOpen,  handWithDocument, noEntry,   stackClosed,        stackOpen,
};

// Paints `draw` on a transparent size x size canvas, the 16-unit grid
// scaled to fit.
template <typename Draw>
QPixmap render(int size, Draw draw)
{
    if (size < 1)
        return {};
    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / kGrid, size / kGrid);
        draw(p);
    }
    QPixmap pixmap = QPixmap::fromImage(canvas);
    pixmap.setDevicePixelRatio(1.0);
    return pixmap;
}

}  // namespace

QList<QPixmap> imageList1(int size)
{
    QList<QPixmap> list;
    if (size < 1)
        return list;
    list.reserve(imageCount);
    for (int number = 1; number <= imageCount; ++number)
        list.append(image(number, size));
    return list;
}

QPixmap image(int number, int size)
{
    if (number < 1 || number > imageCount)
        return {};
    return render(size, kImages[std::size_t(number - 1)]);
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(render(size, [](QPainter& p) { curvedArrow(p, kBlack); }));
    return icon;
}

QPixmap helpBalloon(int size)
{
    return render(size, [](QPainter& p) {
        QPainterPath balloon = rectPath(QRectF(0.5, 0.5, 15, 12), 3.0)
                                   .united(polygonPath({{3.5, 11.0}, {7.5, 11.0}, {2.5, 15.5}}));
        solid(p, balloon, kPaper);
        flat(p, questionMark(QRectF(4.5, 1.5, 7, 9.5), 2.0, 1.0), kBlue);
    });
}

QPixmap lightBulb(int size)
{
    return render(size, [](QPainter& p) { bulb(p, true); });
}

QPixmap aboutIcon(int which, int size)
{
    if (which != 0 && which != 1)
        return {};
    const QColor colour = which == 0 ? kBlack : kBlue;
    return render(size, [colour](QPainter& p) { curvedArrow(p, colour); });
}

}  // namespace modQuorvane::images
