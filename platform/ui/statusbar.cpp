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
    label->setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    label->setAutoFillBackground(autoFillBackground());
    switch (bevel) {
    case Bevel::None: label->setFrameStyle(QFrame::NoFrame); break;
    case Bevel::Inset: label->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    case Bevel::Raised: label->setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    }
    label->setLineWidth(1);
    if (!picture.isNull()) {
        auto* image = new QLabel(label);
        image->setObjectName(QLatin1String(PictureName));
        image->setPixmap(picture);
        image->resize(picture.deviceIndependentSize().toSize());
        image->move(label->frameWidth() + PictureGap, label->frameWidth());
        label->setContentsMargins(image->width() + 2 * PictureGap, 0, 0, 0);
    }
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
    // Only a panel sized to its text moves the others; a spring takes what is left whatever it holds.
    if (panels_.at(panel - 1).sizing == Sizing::Contents)
        layoutPanels();
}

QLabel* StatusBar::panelLabel(int panel) const
{
    return panel >= 1 && panel <= panelCount() ? panels_.at(panel - 1).label : nullptr;
}

void StatusBar::setPanelVisible(int panel, bool visible)
{
    if (panel < 1 || panel > panelCount())
        return;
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

void StatusBar::mousePressEvent(QMouseEvent* event)
{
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

void StatusBar::layoutPanels()
{
    // Fixed and contents panels first; the springs share what is left.
    QList<int> widths(panelCount(), 0);
    int used = 0;
    int springs = 0;
    int shown = 0;
    for (int i = 0; i < panelCount(); ++i) {
        const Panel& panel = panels_.at(i);
        if (!panel.visible)
            continue;
        ++shown;
        const int minimum = toPixelsX(panel.minWidthTwips);
        int width = 0;
        switch (panel.sizing) {
        case Sizing::Fixed: width = toPixelsX(panel.widthTwips); break;
        case Sizing::Contents: {
            const QLabel* label = panel.label;
            const QMargins margins = label->contentsMargins();
            width = label->fontMetrics().horizontalAdvance(label->text()) + TextPadding + 2 * label->frameWidth() +
                    margins.left() + margins.right();
            break;
        }
        case Sizing::Spring: ++springs; continue;
        }
        widths[i] = std::max(width, minimum);
        used += widths[i];
    }
    used += PanelGap * std::max(shown - 1, 0);
    int left = std::max(width() - used, 0);
    for (int i = 0; i < panelCount() && springs > 0; ++i) {
        if (panels_.at(i).sizing != Sizing::Spring || !panels_.at(i).visible)
            continue;
        const int share = left / springs;
        widths[i] = std::max(share, toPixelsX(panels_.at(i).minWidthTwips));
        left -= share;
        --springs;
    }

    const int panelHeight = std::max(height() - TopGap, 0);
    int x = 0;
    for (int i = 0; i < panelCount(); ++i) {
        if (!panels_.at(i).visible)
            continue;
        QLabel* label = panels_.at(i).label;
        label->setGeometry(x, TopGap, widths.at(i), panelHeight);
        if (auto* image = label->findChild<QLabel*>(QLatin1String(PictureName), Qt::FindDirectChildrenOnly))
            image->move(label->frameWidth() + PictureGap, std::max((panelHeight - image->height()) / 2, 0));
        x += widths.at(i) + PanelGap;
    }
}

}  // namespace platform::ui
