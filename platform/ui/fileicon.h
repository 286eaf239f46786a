#pragma once

#include <QPixmap>
#include <QString>

namespace platform::ui {

// The icon the desktop shows for a file, by its type (and its own picture for
// an icon file), at the given size; a null pixmap when there is none. The file
// need not exist: its name then decides. localPath: a local path.
QPixmap associatedIcon(const QString& localPath, int size = 16);

}  // namespace platform::ui
