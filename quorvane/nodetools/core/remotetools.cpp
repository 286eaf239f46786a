#include "quorvane/nodetools/core/remotetools.h"

#include <QFileInfo>
#include <QtEndian>

#include "platform/core/paths.h"

namespace modQuorvane {

namespace {

constexpr qsizetype ValueBufferSize = 1024;

// True when the folder (a Windows path) holds the tool. Files here carry no
// hidden or system attribute, so any file of that name counts.
bool holdsTool(const QString& folder)
{
    const platform::paths::Mapped local =
        platform::paths::toLocal(folder + QLatin1Char('\\') + QLatin1String(MsinfoFileName));
    return local.ok() && QFileInfo(local.path).isFile();
}

}  // namespace

bool GetKeyValue(platform::registry::Root root, const QString& keyName, const QString& valueName,
                 QString& keyValue)
{
    namespace registry = platform::registry;
    registry::Key key;
    quint32 type = registry::type::None;
    QByteArray data;
    if (registry::Key::open(root, keyName, registry::access::Read, &key) != 0 ||
        key.queryValue(valueName, &type, &data, ValueBufferSize) != 0) {
        keyValue.clear();
        return false;
    }
    if (type == registry::type::DWord) {
        QByteArray bytes = data.left(4);
        bytes.append(4 - bytes.size(), '\0');
        keyValue = QString::number(qFromLittleEndian<quint32>(bytes.constData()));
        return true;
    }
    if (data.endsWith('\0'))
        data.chop(1);
    if (type == registry::type::String)
        keyValue = QString::fromUtf8(data);
    return true;
}

std::optional<QString> FindMsinfoTool()
{
    const auto tool = [](const QString& folder) { return folder + QLatin1Char('\\') + QLatin1String(MsinfoFileName); };
    const QString fixed = QString::fromLatin1(MsinfoFixedFolder);
    if (holdsTool(fixed))
        return tool(fixed);
    const struct {
        const char* key;
        const char* value;
    } registryFolders[] = {
        {"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH"},
        {"SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO"},
    };
    for (const auto& entry : registryFolders) {
        QString folder;
        if (GetKeyValue(platform::registry::Root::LocalMachine, QString::fromLatin1(entry.key),
                        QString::fromLatin1(entry.value), folder) &&
            holdsTool(folder))
            return tool(folder);
    }
    return std::nullopt;
}

QString ComputerManagementCommandLine(const QString& windowsFolder, const QString& node)
{
    return QStringLiteral("mmc ") + windowsFolder + QStringLiteral("\\system32\\compmgmt.msc -s /computer:") + node;
}

}  // namespace modQuorvane
