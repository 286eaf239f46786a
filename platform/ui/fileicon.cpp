/*
 * Gets a file's picture in two steps: an existing .ico file is read as its own icon, and if that
 * gives none, or for other files, Qt's icon provider decides.
 */
#include "platform/ui/fileicon.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>

namespace platform::ui {

QPixmap associatedIcon(const QString& localPath, int size)
{
    if (localPath.isEmpty())
        return {};
    const QFileInfo info(localPath);
    if (info.suffix().compare(QLatin1String("ico"), Qt::CaseInsensitive) == 0 && info.isFile()) {
        const QIcon own(localPath);
        if (!own.isNull())
            return own.pixmap(size, size);
    }
    const QFileIconProvider provider;
    const QIcon icon = provider.icon(info);
    return icon.isNull() ? QPixmap() : icon.pixmap(size, size);
}

}  // namespace platform::ui
