#include "platform/core/versioninfo.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <array>

namespace platform::versioninfo {

namespace {

constexpr std::uint32_t kSignature = 0xFEEF04BDu;
constexpr qsizetype kMarkerSize = 16;
constexpr qsizetype kFieldCount = 13;
constexpr qsizetype kRecordSize = kMarkerSize + kFieldCount * 4;

// The marker that precedes the record. It is put together at run time: a
// literal of the whole marker would itself be found in every executable that
// links this reader.
QByteArray marker()
{
    QByteArray text = QByteArrayLiteral("QVFIXED");
    text += QByteArrayLiteral("FILEINFO");
    text += '\0';
    return text;
}

std::uint32_t fieldAt(const uchar* record, qsizetype index)
{
    return qFromLittleEndian<std::uint32_t>(record + kMarkerSize + index * 4);
}

}  // namespace

std::optional<FixedFileInfo> read(const QString& localPath)
{
    if (!QFileInfo(localPath).isFile())
        return std::nullopt;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kRecordSize)
        return std::nullopt;
    const uchar* data = file.map(0, file.size());
    if (!data)
        return std::nullopt;

    const QByteArrayView contents(data, file.size());
    const QByteArray wanted = marker();
    for (qsizetype at = contents.indexOf(wanted); at >= 0 && at + kRecordSize <= contents.size();
         at = contents.indexOf(wanted, at + 1)) {
        const uchar* record = data + at;
        if (fieldAt(record, 0) != kSignature)
            continue;
        std::array<std::uint32_t, kFieldCount> f{};
        for (qsizetype i = 0; i < kFieldCount; ++i)
            f[static_cast<std::size_t>(i)] = fieldAt(record, i);
        return FixedFileInfo{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]};
    }
    return std::nullopt;
}

}  // namespace platform::versioninfo
