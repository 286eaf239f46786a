#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>

namespace platform::ui {

// A list of images addressed by number from 1, shared by the trees and lists
// of a window. Images added later get the next numbers; an image, once
// added, never changes.
class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QSize imageSize = QSize(16, 16), QObject* parent = nullptr);

    QSize imageSize() const { return size_; }
    int count() const { return static_cast<int>(images_.size()); }

    // Adds an image (scaled to the list's size); returns its number.
    int add(const QPixmap& pixmap);

    // The image with a number; a null pixmap/icon for a number not in the list.
    QPixmap pixmap(int number) const;
    QIcon icon(int number) const;

    void setBackColor(const QColor& color);
    QColor backColor() const { return backColor_; }

signals:
    // An image was added with that number.
    void added(int number);

private:
    QSize size_;
    QList<QPixmap> images_;
    QColor backColor_ = Qt::white;
};

}  // namespace platform::ui
