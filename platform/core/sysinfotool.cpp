#include "platform/core/sysinfotool.h"

#include <QFileInfo>

#include "platform/core/paths.h"
#include "platform/core/registry.h"

namespace platform::sysinfotool {

namespace {

QString toolIn(const QString& folder)
{
    return folder + QLatin1Char('\\') + QLatin1String(FileName);
}

// True when the folder (a Windows path) holds the tool. Files here carry no
// hidden or system attribute, so any file of that name counts.
bool holdsTool(const QString& folder)
{
    const paths::Mapped local = paths::toLocal(toolIn(folder));
    return local.ok() && QFileInfo(local.path).isFile();
}

}  // namespace

std::optional<QString> find()
{
    const QString fixed = QString::fromLatin1(FixedFolder);
    if (holdsTool(fixed))
        return toolIn(fixed);
    const struct {
        const char* key;
        const char* value;
    } registryFolders[] = {
        {"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH"},
        {"SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO"},
    };
    for (const auto& entry : registryFolders) {
        QString folder;
        if (registry::readText(registry::Root::LocalMachine, QString::fromLatin1(entry.key),
                               QString::fromLatin1(entry.value), folder) &&
            holdsTool(folder))
            return toolIn(folder);
    }
    return std::nullopt;
}

}  // namespace platform::sysinfotool
