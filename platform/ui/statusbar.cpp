/*
 * Lays out a row, or several rows, of labels by hand instead of with a Qt layout. Adding or hiding
 * a panel, resizing the bar and switching the wrapping all lead to layoutPanels, which sorts the
 * panel indexes into rows and lets layoutRow work out widths and positions. Callers number panels
 * from 1, while the list and the layout code count from 0. Widths are stored in twips and
 * converted to pixels at each layout.
 */
#include "platform/ui/statusbar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>

#include "platform/ui/twips.h"

namespace platform::ui {

namespace {
constexpr int PanelGap = 2;      // between panels, in pixels
constexpr int TopGap = 2;        // above the panels
constexpr int TextPadding = 8;   // around a contents panel's text
constexpr int PictureGap = 2;    // around a panel's picture
const char* const PictureName = "panelPicture";
}  // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent)
{
    // As tall as a Windows status bar: the text and 8 pixels.
    setFixedHeight(fontMetrics().height() + 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int StatusBar::addPanel(Sizing sizing, int widthTwips, int minWidthTwips, Qt::Alignment alignment, Bevel bevel,
                        const QPixmap& picture)
{
    auto* label = new QLabel(this);
    // Only the horizontal part of the caller's alignment counts; text is always centred
    // vertically.
    label->setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    label->setAutoFillBackground(autoFillBackground());
    switch (bevel) {
    case Bevel::None: label->setFrameStyle(QFrame::NoFrame); break;
    case Bevel::Inset: label->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    case Bevel::Raised: label->setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    }
    label->setLineWidth(1);
    if (!picture.isNull()) {
        // A QLabel shows either text or a pixmap, so the picture gets a child label of its own,
        // and the left margin keeps the text clear of it. A picture 16 pixels wide reserves 20.
        auto* image = new QLabel(label);
        image->setObjectName(QLatin1String(PictureName));
        image->setPixmap(picture);
        image->resize(picture.deviceIndependentSize().toSize());
        image->move(label->frameWidth() + PictureGap, label->frameWidth());
        label->setContentsMargins(image->width() + 2 * PictureGap, 0, 0, 0);
    }
    // A child added to a parent that is already on screen stays hidden until it is shown
    // explicitly.
    label->show();
    panels_.append(Panel{sizing, std::max(widthTwips, 0), std::max(minWidthTwips, 0), label, true});
    layoutPanels();
    return panelCount();
}

QString StatusBar::panelText(int panel) const
{
    const QLabel* label = panelLabel(panel);
    return label ? label->text() : QString();
}

void StatusBar::setPanelText(int panel, const QString& text)
{
    QLabel* label = panelLabel(panel);
    if (!label)
        return;
    label->setText(text);
    // Only a panel sized to its text moves the others; a spring takes what is
    // left whatever it holds, unless its text may move panels to another row.
    if (panels_.at(panel - 1).sizing == Sizing::Contents || wrapping_)
        layoutPanels();
}

QLabel* StatusBar::panelLabel(int panel) const
{
    // Gives null for a number out of range, which the text getter and setter rely on to ignore
    // such numbers.
    return panel >= 1 && panel <= panelCount() ? panels_.at(panel - 1).label : nullptr;
}

void StatusBar::setPanelVisible(int panel, bool visible)
{
    if (panel < 1 || panel > panelCount())
        return;
    // The layout goes by this flag and not by the label's isVisible(), which is also false while
    // the bar itself is hidden.
    panels_[panel - 1].visible = visible;
    panels_.at(panel - 1).label->setVisible(visible);
    layoutPanels();
}

bool StatusBar::panelVisible(int panel) const
{
    return panel >= 1 && panel <= panelCount() && panels_.at(panel - 1).visible;
}

void StatusBar::setBackColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
    for (const Panel& panel : std::as_const(panels_)) {
        panel.label->setPalette(p);
        panel.label->setAutoFillBackground(true);
    }
    update();
}

void StatusBar::setWrapping(bool on)
{
    wrapping_ = on;
    layoutPanels();
}

void StatusBar::mousePressEvent(QMouseEvent* event)
{
    // A label without interactive text ignores mouse presses, so they reach the bar, with the
    // position in the bar's coordinates.
    const QPoint at = event->position().toPoint();
    for (int i = 0; i < panelCount(); ++i) {
        if (panels_.at(i).label->geometry().contains(at)) {
            emit panelClicked(i + 1);
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void StatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanels();
}

// The width that shows the whole text. The left margin is part of it, so room reserved for a
// picture is counted.
int StatusBar::textWidth(const Panel& panel) const
{
    const QLabel* label = panel.label;
    const QMargins margins = label->contentsMargins();
    return label->fontMetrics().horizontalAdvance(label->text()) + TextPadding + 2 * label->frameWidth() +
           margins.left() + margins.right();
}

void StatusBar::layoutPanels()
{
    const int rowHeight = fontMetrics().height() + 8;
    // Starts with one empty row, so that rows.last() is valid and a bar without panels still
    // counts as one row.
    QList<QList<int>> rows{{}};
    if (!wrapping_) {
        for (int i = 0; i < panelCount(); ++i)
            rows.first().append(i);
        layoutRow(rows.first(), 0, height());
        return;
    }
    // Each panel needs its whole text (a fixed one its width); a row takes
    // panels while they fit, the first of a row whatever it needs.
    int used = 0;
    for (int i = 0; i < panelCount(); ++i) {
        const Panel& panel = panels_.at(i);
        if (!panel.visible) {
            // A hidden panel uses no width but stays in a row's list; layoutRow skips it.
            rows.last().append(i);
            continue;
        }
        // A spring is measured by its text here, not by the width it will stretch to.
        const int needed = std::max(panel.sizing == Sizing::Fixed ? toPixelsX(panel.widthTwips) : textWidth(panel),
                                    toPixelsX(panel.minWidthTwips));
        const int gap = used > 0 ? PanelGap : 0;
        // In a bar 200 pixels wide, panels needing 90, 100 and 50 break after the second: 90 + 2 +
        // 100 = 192 fits, 192 + 2 + 50 = 244 does not.
        if (used > 0 && used + gap + needed > width()) {
            rows.append(QList<int>());
            used = 0;
        }
        used += (used > 0 ? PanelGap : 0) + needed;
        rows.last().append(i);
    }
    for (qsizetype row = 0; row < rows.size(); ++row)
        layoutRow(rows.at(row), int(row) * rowHeight, rowHeight);
    const auto count = static_cast<int>(rows.size());
    if (count != rows_ || height() != count * rowHeight) {
        const bool changed = count != rows_;
        // Stored before the height changes, because setFixedHeight can bring a resize event and
        // with it a nested layout, which must find the new count in place and stop there.
        rows_ = count;
        setFixedHeight(count * rowHeight);
        // Sent last, so that a receiver sees the new rowCount() and height.
        if (changed)
            emit rowsChanged();
    }
}

void StatusBar::layoutRow(const QList<int>& members, int top, int rowHeight)
{
    // Fixed and contents panels first; the springs share what is left.
    QList<int> widths(panelCount(), 0);
    int used = 0;
    int springs = 0;
    int shown = 0;
    for (const int i : members) {
        const Panel& panel = panels_.at(i);
        if (!panel.visible)
            continue;
        ++shown;
        const int minimum = toPixelsX(panel.minWidthTwips);
        int width = 0;
        switch (panel.sizing) {
        case Sizing::Fixed: width = toPixelsX(panel.widthTwips); break;
        case Sizing::Contents: width = textWidth(panel); break;
        // The continue belongs to the loop: a spring is counted now and gets its width in the
        // second pass.
        case Sizing::Spring: ++springs; continue;
        }
        widths[i] = std::max(width, minimum);
        used += widths[i];
    }
    used += PanelGap * std::max(shown - 1, 0);
    // Zero when the other panels already fill the row; springs then get just their minimum.
    int left = std::max(width() - used, 0);
    for (const int i : members) {
        if (springs == 0)
            break;
        if (panels_.at(i).sizing != Sizing::Spring || !panels_.at(i).visible)
            continue;
        // Dividing what remains by the springs that remain leaves no pixel over: 100 pixels among
        // three springs give 33, 33 and 34.
        const int share = left / springs;
        widths[i] = std::max(share, toPixelsX(panels_.at(i).minWidthTwips));
        left -= share;
        --springs;
    }

    const int panelHeight = std::max(rowHeight - TopGap, 0);
    int x = 0;
    for (const int i : members) {
        if (!panels_.at(i).visible)
            continue;
        QLabel* label = panels_.at(i).label;
        label->setGeometry(x, top + TopGap, widths.at(i), panelHeight);
        // Centred again at each layout, because the label's height may have changed. The picture
        // is found by its object name among the label's direct children.
        if (auto* image = label->findChild<QLabel*>(QLatin1String(PictureName), Qt::FindDirectChildrenOnly))
            image->move(label->frameWidth() + PictureGap, std::max((panelHeight - image->height()) / 2, 0));
        x += widths.at(i) + PanelGap;
    }
}

}  // namespace platform::ui
