// The DHCP lease methods on a node's data: they edit the adapter's section of
// its node.ini, keeping every other line of the file as it stands.

#include <QFile>

#include "platform/core/filewrite.h"
#include "platform/core/wmiclasses.h"

namespace platform::wmi::classes {

namespace {

// What a release empties, and what it empties it to.
struct Leased {
    const char* property;
    const char* released;
};
constexpr Leased kLeased[] = {
    {"IPAddress", "0.0.0.0"},          {"IPSubnet", "0.0.0.0"},           {"DefaultIPGateway", "(null)"},
    {"DHCPServer", "(null)"},          {"DHCPLeaseObtained", "(null)"},   {"DHCPLeaseExpires", "(null)"},
};

const QString kKeptPrefix = QStringLiteral("released.");

// The lines of an INI file, with one section's keys to read and change.
class IniText {
public:
    bool read(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QString text = QString::fromUtf8(file.readAll());
        bom_ = text.startsWith(QChar(0xFEFF));
        if (bom_)
            text.remove(0, 1);
        crlf_ = text.contains(QStringLiteral("\r\n"));
        lines_ = text.split(QLatin1Char('\n'));
        for (QString& line : lines_)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        return true;
    }

    // Replaces the file whole, or leaves it as it was.
    files::WriteResult write(const QString& path) const
    {
        const QString text = (bom_ ? QString(QChar(0xFEFF)) : QString()) +
                             lines_.join(crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        return files::replaceFile(path, text.toUtf8());
    }

    // Chooses the section the key operations work on; false when it is missing.
    bool selectSection(const QString& name)
    {
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            if (!isHeader(i) || QString::compare(headerName(i), name, Qt::CaseInsensitive) != 0)
                continue;
            begin_ = i + 1;
            end_ = begin_;
            while (end_ < lines_.size() && !isHeader(end_))
                ++end_;
            return true;
        }
        return false;
    }

    std::optional<QString> value(const QString& key) const
    {
        const qsizetype at = find(key);
        return at < 0 ? std::nullopt : std::optional<QString>(valueAt(at));
    }

    bool hasKeyStartingWith(const QString& prefix) const
    {
        for (qsizetype i = begin_; i < end_; ++i)
            if (isKey(i) && keyAt(i).startsWith(prefix, Qt::CaseInsensitive))
                return true;
        return false;
    }

    void set(const QString& key, const QString& value)
    {
        const qsizetype at = find(key);
        if (at >= 0) {
            lines_[at] = keyAt(at) + QLatin1Char('=') + value;
            return;
        }
        // After the section's last key, so that blank lines and comments
        // before the next section stay with it.
        qsizetype insertAt = begin_;
        for (qsizetype i = begin_; i < end_; ++i)
            if (isKey(i))
                insertAt = i + 1;
        lines_.insert(insertAt, key + QLatin1Char('=') + value);
        ++end_;
    }

    void remove(const QString& key)
    {
        const qsizetype at = find(key);
        if (at >= 0) {
            lines_.removeAt(at);
            --end_;
        }
    }

private:
    bool isHeader(qsizetype i) const
    {
        const QString line = lines_[i].trimmed();
        return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
    }
    QString headerName(qsizetype i) const
    {
        const QString line = lines_[i].trimmed();
        return line.mid(1, line.size() - 2).trimmed();
    }
    bool isKey(qsizetype i) const
    {
        const QString line = lines_[i].trimmed();
        return !line.startsWith(QLatin1Char(';')) && !line.startsWith(QLatin1Char('#')) &&
               line.indexOf(QLatin1Char('=')) > 0;
    }
    QString keyAt(qsizetype i) const { return lines_[i].left(lines_[i].indexOf(QLatin1Char('='))).trimmed(); }
    QString valueAt(qsizetype i) const { return lines_[i].mid(lines_[i].indexOf(QLatin1Char('=')) + 1).trimmed(); }
    // The first line of the section that holds the key, or -1.
    qsizetype find(const QString& key) const
    {
        for (qsizetype i = begin_; i < end_; ++i)
            if (isKey(i) && QString::compare(keyAt(i), key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    QStringList lines_;
    bool crlf_ = false;
    bool bom_ = false;
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
};

bool isTrue(const IniText& ini, const QString& property)
{
    const std::optional<QString> text = ini.value(property);
    return text && fromIniText(NetworkAdapterConfiguration, property, *text).toBoolean() == true;
}

}  // namespace

MethodResult changeLease(const QString& nodeIni, const QString& section, bool release)
{
    MethodResult result;
    IniText ini;
    if (!ini.read(nodeIni) || !ini.selectSection(section)) {
        result.error = Error::fromCode(hresult::NotFound);
        return result;
    }
    if (!isTrue(ini, QStringLiteral("IPEnabled"))) {
        result.returnValue = methodresult::IpNotEnabled;
        return result;
    }
    if (!isTrue(ini, QStringLiteral("DHCPEnabled"))) {
        result.returnValue = methodresult::DhcpNotEnabled;
        return result;
    }

    const bool released = ini.hasKeyStartingWith(kKeptPrefix);
    if (release == released)  // released already, or holding its lease
        return result;
    for (const Leased& leased : kLeased) {
        const QString property = QLatin1String(leased.property);
        const QString kept = kKeptPrefix + property;
        if (release) {
            if (const std::optional<QString> value = ini.value(property)) {
                ini.set(kept, *value);
                ini.set(property, QLatin1String(leased.released));
            }
        } else if (const std::optional<QString> value = ini.value(kept)) {
            ini.set(property, *value);
            ini.remove(kept);
        }
    }
    // A node.ini that could not be written is unchanged: the method fails
    // with the system's reason (a full disk: "There is not enough space on the disk.").
    if (const files::WriteResult written = ini.write(nodeIni); !written.ok())
        result.error = Error::fromWin32(written.winError());
    return result;
}

}  // namespace platform::wmi::classes
