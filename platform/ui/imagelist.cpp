/*
 * Stores each image on a transparent canvas of one common size and hands it out by its number,
 * which is the list index plus 1.
 */
#include "platform/ui/imagelist.h"

#include <QPainter>

namespace platform::ui {

// Either side is raised to at least 1, so the canvas is never empty.
ImageList::ImageList(QSize imageSize, QObject* parent) : QObject(parent), size_(imageSize.expandedTo(QSize(1, 1))) {}

int ImageList::add(const QPixmap& pixmap)
{
    QPixmap canvas(size_);
    canvas.fill(Qt::transparent);
    if (!pixmap.isNull()) {
        const QPixmap scaled = pixmap.scaled(size_, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&canvas);
        // Centres what scaling leaves free: 32x16 in a 16x16 list becomes 16x8, drawn at (0, 4).
        painter.drawPixmap((size_.width() - scaled.width()) / 2, (size_.height() - scaled.height()) / 2, scaled);
    }
    images_.append(canvas);
    emit added(count());
    return count();
}

QPixmap ImageList::pixmap(int number) const
{
    if (number < 1 || number > count())
        return {};
    return images_.at(number - 1);
}

QIcon ImageList::icon(int number) const
{
    const QPixmap image = pixmap(number);
    return image.isNull() ? QIcon() : QIcon(image);
}

void ImageList::setBackColor(const QColor& color) { backColor_ = color; }

}  // namespace platform::ui
