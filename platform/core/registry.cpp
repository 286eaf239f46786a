/*
 * Answers read-only registry queries from a text export, the file that settings::registryFile()
 * names. Key::open builds a canonical path, has readKey scan the whole file for it and keeps the
 * values found, so later changes to the file don't reach an open key. queryValue searches those
 * kept values, and readText does both steps for a single value and turns the result into text.
 * Quoted strings are held as UTF-8 with a closing zero byte, dwords as four little-endian bytes,
 * and hex data as the bytes written.
 */
#include "platform/core/registry.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>
#include <optional>

#include "platform/core/settings.h"
#include "platform/core/winerror.h"

namespace platform::registry {

namespace {

// Bits of an access mask that choose a registry view, not a right.
constexpr quint32 kViewBits = 0x0100 | 0x0200;

struct RootName {
    Root root;
    const char* name;
    const char* shortName;
};

// nameOf and canonicalKey both search this table, so a new Root needs a row here before its keys
// can be found.
constexpr RootName kRoots[] = {
    {Root::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {Root::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {Root::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {Root::Users, "HKEY_USERS", "HKU"},
};

QString nameOf(Root root)
{
    for (const RootName& entry : kRoots)
        if (entry.root == root)
            return QString::fromLatin1(entry.name);
    return {};
}

// A key's path in one form: its root by its full name, no backslash at
// either end. Empty when the path names no root.
QString canonicalKey(const QString& path)
{
    QString key = path.trimmed();
    while (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    // With no backslash left, end is -1 and left(-1) gives the whole string, so a bare root works
    // too. "HKCU\Software\" comes out as "HKEY_CURRENT_USER\Software"; the case of the rest is
    // kept, so callers compare without case.
    const qsizetype end = key.indexOf(QLatin1Char('\\'));
    const QString first = key.left(end);
    for (const RootName& entry : kRoots) {
        if (first.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0 ||
            first.compare(QLatin1String(entry.shortName), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(entry.name) + (end < 0 ? QString() : key.mid(end));
    }
    return {};
}

QString decode(const QByteArray& bytes)
{
    // The byte order mark picks the encoding and is cut off, since otherwise it would stick to the
    // first line. Without a mark the bytes are read as UTF-8.
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return QString::fromUtf8(bytes);
}

// A quoted text from position *at (on its opening quote), with \\ and \"
// read as \ and "; *at moves past the closing quote. No value when the text
// is not closed.
std::optional<QString> quoted(const QString& line, qsizetype* at)
{
    QString text;
    for (qsizetype i = *at + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A backslash makes the character after it literal, whatever it is, so \" doesn't close
        // the text.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            text += line.at(++i);
        } else if (c == QLatin1Char('"')) {
            *at = i + 1;
            return text;
        } else {
            text += c;
        }
    }
    return std::nullopt;
}

// "41,42, 43" as bytes; no value when a part is not one hexadecimal byte.
std::optional<QByteArray> hexBytes(const QString& text)
{
    QByteArray bytes;
    const QString trimmed = text.trimmed();
    // Data such as "hex:" is valid and holds zero bytes; splitting it would give one empty part,
    // which fails as a number.
    if (trimmed.isEmpty())
        return bytes;
    for (const QString& part : trimmed.split(QLatin1Char(','))) {
        bool ok = false;
        const uint byte = part.trimmed().toUInt(&ok, 16);
        // The length test refuses forms such as "041", whose value would fit in a byte.
        if (!ok || byte > 0xFF || part.trimmed().size() > 2)
            return std::nullopt;
        bytes += char(byte);
    }
    return bytes;
}

// The value a line's data part ("...", dword:..., hex:..., hex(N):...) holds.
std::optional<Value> valueOf(const QString& data)
{
    if (data.startsWith(QLatin1Char('"'))) {
        qsizetype at = 0;
        const std::optional<QString> text = quoted(data, &at);
        // Only blanks may follow the closing quote; otherwise the whole value is refused.
        if (!text || !data.mid(at).trimmed().isEmpty())
            return std::nullopt;
        // The closing zero counts toward the size queryValue compares with the buffer: "ab" needs
        // three bytes.
        return Value{type::String, text->toUtf8() + '\0'};
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        bool ok = false;
        const QString digits = data.mid(6).trimmed();
        const quint32 number = digits.toUInt(&ok, 16);
        if (!ok || digits.size() > 8)
            return std::nullopt;
        QByteArray bytes(4, '\0');
        // "dword:00000010" is stored as the bytes 10 00 00 00.
        qToLittleEndian(number, bytes.data());
        return Value{type::DWord, bytes};
    }
    if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        quint32 valueType = type::Binary;
        qsizetype colon = data.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return std::nullopt;
        // What stands between "hex" and the colon is either empty, for binary, or a type number in
        // parentheses, itself hexadecimal: "hex(2):" gives type 2.
        const QString kind = data.mid(3, colon - 3);
        if (!kind.isEmpty()) {
            bool ok = false;
            if (!kind.startsWith(QLatin1Char('(')) || !kind.endsWith(QLatin1Char(')')))
                return std::nullopt;
            valueType = kind.mid(1, kind.size() - 2).toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
        }
        const std::optional<QByteArray> bytes = hexBytes(data.mid(colon + 1));
        if (!bytes)
            return std::nullopt;
        return Value{valueType, *bytes};
    }
    return std::nullopt;
}

// The lines of the file with continuation lines ("hex:41,\" and the next)
// joined.
QStringList logicalLines(const QString& text)
{
    QStringList lines;
    QString pending;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only a continuation loses its indentation here: "hex:41,\" followed by "  42" joins to
        // "hex:41,42".
        line = pending + (pending.isEmpty() ? line : line.trimmed());
        pending.clear();
        const QString trimmed = line.trimmed();
        // Requiring "=hex" keeps other lines that end in a backslash from swallowing the next one.
        // The joined line still contains it, so a value may run over many lines.
        if (trimmed.endsWith(QLatin1Char('\\')) && trimmed.contains(QLatin1String("=hex"), Qt::CaseInsensitive)) {
            pending = trimmed.chopped(1);
            continue;
        }
        lines << line;
    }
    // The file may end right after a continuation mark. The unfinished line is still passed on,
    // and a comma left at its end makes hexBytes refuse it.
    if (!pending.isEmpty())
        lines << pending;
    return lines;
}

// The values of one key in the export file, in file order (a later line
// for the same name replaces the earlier value).
std::optional<QList<QPair<QString, Value>>> readKey(const QString& key)
{
    const QString path = settings::registryFile();
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;

    // No value means the key's header was never seen; an empty list means the key exists without
    // values. Key::open reports only the first as FileNotFound.
    std::optional<QList<QPair<QString, Value>>> found;
    bool inKey = false;
    for (const QString& raw : logicalLines(decode(file.readAll()))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // "[-key]" deletes a key: it does not exist here either.
            inKey = line.endsWith(QLatin1Char(']')) && !line.startsWith(QLatin1String("[-")) &&
                    canonicalKey(line.mid(1, line.size() - 2)).compare(key, Qt::CaseInsensitive) == 0;
            // A header that occurs again adds to the values already collected instead of starting
            // over. From here on, found holds a list whenever inKey is true.
            if (inKey && !found)
                found.emplace();
            continue;
        }
        if (!inKey)
            continue;
        // The name stays empty for "@", the key's default value, so a query with an empty name
        // finds it.
        QString name;
        qsizetype at = 0;
        if (line.startsWith(QLatin1Char('@'))) {
            at = 1;
        } else if (line.startsWith(QLatin1Char('"'))) {
            const std::optional<QString> text = quoted(line, &at);
            if (!text)
                continue;
            name = *text;
        } else {
            continue;
        }
        const QString rest = line.mid(at).trimmed();
        if (!rest.startsWith(QLatin1Char('=')))
            continue;
        const std::optional<Value> value = valueOf(rest.mid(1).trimmed());
        if (!value)
            continue;  // "=-" (a deleted value) or a line that is not a value
        found->removeIf([&name](const QPair<QString, Value>& entry) {
            return entry.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        found->append({name, *value});
    }
    return found;
}

}  // namespace

int Key::open(Root root, const QString& subKey, quint32 desiredAccess, Key* key)
{
    // Any right beyond reading is refused before the file is opened; the view bits are accepted
    // but have no effect on the lookup.
    if ((desiredAccess & ~(access::Read | kViewBits)) != 0)
        return winerror::AccessDenied;
    const QString path = canonicalKey(nameOf(root) + QLatin1Char('\\') + subKey);
    std::optional<QList<QPair<QString, Value>>> values = readKey(path);
    if (!values)
        return winerror::FileNotFound;
    // Reached only on success: a failed open leaves the caller's key as it was.
    key->values_ = std::move(*values);
    return winerror::Success;
}

int Key::queryValue(const QString& name, quint32* valueType, QByteArray* data, qsizetype bufferSize) const
{
    for (const QPair<QString, Value>& entry : values_) {
        if (entry.first.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        *valueType = entry.second.type;
        // When the data doesn't fit, the type is still reported but the data comes back empty,
        // never cut short. An unknown name leaves both outputs untouched.
        if (entry.second.data.size() > bufferSize) {
            data->clear();
            return winerror::MoreData;
        }
        *data = entry.second.data;
        return winerror::Success;
    }
    return winerror::FileNotFound;
}

bool readText(Root root, const QString& keyName, const QString& valueName, QString& text)
{
    // The closing zero is included, so a quoted string may take at most 1023 bytes in UTF-8; a
    // longer one fails like a missing value, with text cleared.
    constexpr qsizetype bufferSize = 1024;
    Key key;
    quint32 valueType = type::None;
    QByteArray data;
    if (Key::open(root, keyName, access::Read, &key) != 0 ||
        key.queryValue(valueName, &valueType, &data, bufferSize) != 0) {
        text.clear();
        return false;
    }
    if (valueType == type::DWord) {
        // Data written in the hex(N) form can have any length, so it is cut or padded with zeros
        // to the four bytes read next: a lone 01 reads as 1.
        QByteArray bytes = data.left(4);
        bytes.append(4 - bytes.size(), '\0');
        // The number is given in decimal: "dword:00000010" yields "16".
        text = QString::number(qFromLittleEndian<quint32>(bytes.constData()));
        return true;
    }
    if (data.endsWith('\0'))
        data.chop(1);
    if (valueType == type::String)
        text = QString::fromUtf8(data);
    return true;
}

}  // namespace platform::registry
