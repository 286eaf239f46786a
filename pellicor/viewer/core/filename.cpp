/*
 * Completes a given name with the form it lacks, Windows or local, through the platform's path
 * mapping, and makes from the pair a key that recognises one file under several spellings.
 */
#include "pellicor/viewer/core/filename.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/paths.h"

namespace pellicor::viewer {

bool isWindowsPath(const QString& text)
{
    if (text.startsWith(QLatin1String("\\\\")))
        return true;
    // Only ASCII letters count as drives, so "é:" is a local name, while "c:" alone is enough to
    // pass.
    return text.size() >= 2 && text.at(0).isLetter() && text.at(0).unicode() < 128 && text.at(1) == QLatin1Char(':');
}

FileName resolveFileName(const QString& given)
{
    FileName name;
    if (isWindowsPath(given)) {
        name.shown = given;
        const platform::paths::Mapped mapped = platform::paths::toLocal(given);
        if (mapped.ok())
            name.local = mapped.path;
        else
            name.error = mapped.error;
        return name;
    }
    name.local = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    const platform::paths::Mapped shown = platform::paths::toWindows(name.local);
    // A local name with no Windows form is shown as it is.
    name.shown = shown.ok() ? shown.path : name.local;
    return name;
}

QString fileKey(const FileName& name)
{
    if (name.local.isEmpty())
        return name.shown;
    // Symbolic links are resolved here, so two links to one file share a key.
    const QString canonical = QFileInfo(name.local).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(name.local) : canonical;
}

QString duplicateKeyText()
{
    return QStringLiteral("This key is already associated with an element of this collection");
}

}  // namespace pellicor::viewer
