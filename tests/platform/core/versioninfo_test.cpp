#include <QCoreApplication>
#include <QtEndian>
#include <gtest/gtest.h>

#include "appversion.h"
#include "common/tempworld.h"
#include "platform/core/versioninfo.h"

namespace versioninfo = platform::versioninfo;

namespace {

// The marker of a record, put together at run time so that this test's own
// executable holds no copy of it.
QByteArray marker()
{
    return QByteArray("QVFIX") + QByteArray("EDFILEINFO") + QByteArray(1, '\0');
}

QByteArray record(std::uint32_t signature, std::uint32_t fileVersionMS)
{
    QByteArray bytes = marker();
    const std::uint32_t fields[13] = {signature, 0x00010000u, fileVersionMS, 0x00030004u, 0x00050006u,
                                      0x00070008u, 0x3Fu, 0x2u, 0x40004u, 1u, 0u, 0xAABBCCDDu, 0x11223344u};
    for (std::uint32_t field : fields) {
        char little[4];
        qToLittleEndian(field, little);
        bytes.append(little, 4);
    }
    return bytes;
}

constexpr std::uint32_t kSignature = 0xFEEF04BDu;

}  // namespace

TEST(VersionInfo, OurOwnExecutableCarriesItsVersion)
{
    const std::optional<versioninfo::FixedFileInfo> info =
        versioninfo::read(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(info);
    const std::uint32_t ms = (std::uint32_t(appversion::Major) << 16) | std::uint32_t(appversion::Minor);
    const std::uint32_t ls = std::uint32_t(appversion::Revision) << 16;
    EXPECT_EQ(info->signature, kSignature);
    EXPECT_EQ(info->structVersion, 0x00010000u);
    EXPECT_EQ(info->fileVersionMS, ms);
    EXPECT_EQ(info->fileVersionLS, ls);
    EXPECT_EQ(info->productVersionMS, ms);
    EXPECT_EQ(info->productVersionLS, ls);
    EXPECT_EQ(info->fileType, 1u);  // an application
}

TEST(VersionInfo, FilesWithoutARecordHaveNone)
{
    TempWorld world;
    TempWorld::writeFile(world.root() + "/short", marker());
    TempWorld::writeFile(world.root() + "/empty", "");
    for (const QString& path : {QStringLiteral("/bin/sh"), world.root() + "/missing", world.root(),
                                world.root() + "/short", world.root() + "/empty", QStringLiteral("/proc/self/maps")})
        EXPECT_FALSE(versioninfo::read(path)) << path.toStdString();
}

TEST(VersionInfo, TheRecordIsTheMarkerFollowedByTheSignature)
{
    const QByteArray noise(1001, 'x');
    const struct {
        const char* what;
        QByteArray contents;
        std::optional<std::uint32_t> fileVersionMS;
    } cases[] = {
        {"a record at an odd offset", noise + record(kSignature, 0x00020001u) + noise, 0x00020001u},
        {"a record at the very end", noise + record(kSignature, 0x00090000u), 0x00090000u},
        {"a marker without the signature, then a record",
         noise + record(0x12345678u, 0x00010000u) + noise + record(kSignature, 0x00040002u), 0x00040002u},
        {"a marker without the signature only", noise + record(0x12345678u, 0x00010000u), std::nullopt},
        {"a record cut short", noise + record(kSignature, 0x00010000u).chopped(1), std::nullopt},
        {"the marker alone", noise + marker(), std::nullopt},
    };
    TempWorld world;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = world.root() + "/file.bin";
        TempWorld::writeFile(path, c.contents);
        const std::optional<versioninfo::FixedFileInfo> info = versioninfo::read(path);
        ASSERT_EQ(info.has_value(), c.fileVersionMS.has_value());
        if (!info)
            continue;
        EXPECT_EQ(info->signature, kSignature);
        EXPECT_EQ(info->fileVersionMS, *c.fileVersionMS);
        // Every field in its place.
        EXPECT_EQ(info->structVersion, 0x00010000u);
        EXPECT_EQ(info->fileVersionLS, 0x00030004u);
        EXPECT_EQ(info->productVersionMS, 0x00050006u);
        EXPECT_EQ(info->productVersionLS, 0x00070008u);
        EXPECT_EQ(info->fileFlagsMask, 0x3Fu);
        EXPECT_EQ(info->fileFlags, 0x2u);
        EXPECT_EQ(info->fileOS, 0x40004u);
        EXPECT_EQ(info->fileType, 1u);
        EXPECT_EQ(info->fileSubtype, 0u);
        EXPECT_EQ(info->fileDateMS, 0xAABBCCDDu);
        EXPECT_EQ(info->fileDateLS, 0x11223344u);
    }
}
