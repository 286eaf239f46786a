/*
 * Pins which folders, addresses and opener the program takes from the environment, what it falls
 * back to, and what it creates on the way. The fixture starts each of its tests with the listed
 * variables unset and XDG_DATA_HOME inside a temporary folder, so default folders are made there.
 * A test then changes variables and calls the getters. That order matters, because asking for
 * drive C: or the data folder is what creates it. The last test uses no fixture, as it looks only
 * beside the running executable.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "envguard.h"
#include "platform/core/net.h"
#include "platform/core/network.h"
#include "platform/core/settings.h"

namespace settings = platform::settings;

namespace {

// No QUORVANE_ variable is set and the per-user data folder is a temporary one.
class DefaultSettings : public ::testing::Test {
protected:
    // The temporary folder is checked first, since an invalid one would give an empty path and put
    // the data folder at the root of the file system.
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        for (const char* name : {"QUORVANE_DRIVE_C", "QUORVANE_NETWORK", "QUORVANE_EVENTLOG", "QUORVANE_APPDATA",
                                 "QUORVANE_MAKER_URL", "QUORVANE_CONTACT", "QUORVANE_OPENER", "QUORVANE_HELPFILE"})
            env_.unset(name);
        env_.set("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    }
    // The folder is named but not created here, so a test can also check that nothing was made in
    // it.
    QString dataHome() const { return home_.path() + "/data"; }

    QTemporaryDir home_;
    EnvGuard env_;
};

// Qt reports the owner's rights and the current user's rights as separate flags, so an exact
// comparison needs both sets. Any right for the group or for others makes it fail.
QFileDevice::Permissions ownerOnly()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
           QFileDevice::WriteUser | QFileDevice::ExeUser;
}

}  // namespace

TEST_F(DefaultSettings, DriveCIsCreatedPrivateInTheUserDataFolder)
{
    const QString expected = dataHome() + "/quorvane/drive_c";
    // This call comes before the checks below because it makes the folder they look at.
    EXPECT_EQ(settings::driveC(), expected);
    const QFileInfo info(expected);
    ASSERT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions(), ownerOnly());
}

TEST_F(DefaultSettings, HomeStandsInWhenXdgDataHomeIsUnsetOrEmpty)
{
    // HOME is pointed at the temporary folder first, or the fallback would create drive C: in the
    // real home of whoever runs the tests.
    env_.set("HOME", QFile::encodeName(home_.path()));
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "XDG_DATA_HOME empty" : "XDG_DATA_HOME unset");
        if (empty)
            env_.set("XDG_DATA_HOME", "");
        else
            env_.unset("XDG_DATA_HOME");
        EXPECT_EQ(settings::driveC(), home_.path() + "/.local/share/quorvane/drive_c");
        EXPECT_TRUE(QFileInfo(home_.path() + "/.local/share/quorvane/drive_c").isDir());
    }
}

TEST_F(DefaultSettings, NetworkFolderIsCreatedHoldingTheLocalNode)
{
    const QString expected = dataHome() + "/quorvane/network";
    EXPECT_EQ(settings::networkFolder(), expected);
    EXPECT_EQ(QFileInfo(expected).permissions(), ownerOnly());
    // The default network is not left empty: it gets a WORKGROUP domain with this computer as a
    // node, which is why domains() below finds exactly one.
    EXPECT_TRUE(QFileInfo(expected + "/WORKGROUP/" + platform::net::computerName() + "/node.ini").isFile());
    const QList<platform::network::Domain> domains = platform::network::domains();
    ASSERT_EQ(domains.size(), 1);
    EXPECT_EQ(domains.first().name, "WORKGROUP");
}

TEST_F(DefaultSettings, TheDataFolderIsTheUsersOwnCreatedOwnerOnly)
{
    // Asked first, or after drive C: or the network folder made the folder
    // that holds them: it is owner-only either way.
    const struct {
        const char* first;
        // Null in the first case, where nothing is asked before the data folder itself.
        QString (*ask)();
    } cases[] = {
        {"the data folder", nullptr},
        {"drive C:", &settings::driveC},
        {"the network folder", &settings::networkFolder},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Each round gets a home of its own, home1 to home3, so a folder made in one round cannot
        // satisfy the checks of the next.
        const QString home = home_.path() + QStringLiteral("/home%1").arg(++round);
        env_.set("XDG_DATA_HOME", QFile::encodeName(home));
        if (c.ask)
            c.ask();
        const QString expected = home + "/quorvane";
        EXPECT_EQ(settings::dataFolder(), expected);
        EXPECT_NE(settings::dataFolder(), settings::programFolder());
        ASSERT_TRUE(QFileInfo(expected).isDir());
        EXPECT_EQ(QFileInfo(expected).permissions(), ownerOnly());
    }
}

TEST_F(DefaultSettings, EmptyVariablesCountAsUnset)
{
    for (const char* name : {"QUORVANE_DRIVE_C", "QUORVANE_NETWORK", "QUORVANE_EVENTLOG", "QUORVANE_APPDATA",
                             "QUORVANE_MAKER_URL", "QUORVANE_CONTACT", "QUORVANE_OPENER", "QUORVANE_HELPFILE"})
        env_.set(name, "");
    EXPECT_EQ(settings::driveC(), dataHome() + "/quorvane/drive_c");
    EXPECT_EQ(settings::networkFolder(), dataHome() + "/quorvane/network");
    // The event log has no default place, so an empty variable yields an empty path, unlike the
    // folders around it.
    EXPECT_EQ(settings::eventLogFile(), QString());
    EXPECT_EQ(settings::dataFolder(), dataHome() + "/quorvane");
    EXPECT_EQ(settings::makerWebSite(), "https://www.tessavolt.example");
    EXPECT_EQ(settings::contactAddress(), "support@tessavolt.example");
    EXPECT_EQ(settings::opener(), "xdg-open");
}

TEST_F(DefaultSettings, FoldersNamedByTheEnvironmentAreUsedAndTheWorkFoldersCreated)
{
    // The parent folder does not exist yet, so creating drive C: has to make the missing parents
    // too.
    const QString drive = home_.path() + "/elsewhere/c";
    const QString network = home_.path() + "/elsewhere/net";
    const QString app = home_.path() + "/app";
    env_.set("QUORVANE_DRIVE_C", QFile::encodeName(drive));
    env_.set("QUORVANE_NETWORK", QFile::encodeName(network));
    env_.set("QUORVANE_APPDATA", QFile::encodeName(app));
    env_.set("QUORVANE_EVENTLOG", QFile::encodeName(home_.path() + "/events.log"));
    EXPECT_EQ(settings::driveC(), drive);
    EXPECT_EQ(settings::networkFolder(), network);
    EXPECT_EQ(settings::dataFolder(), app);
    EXPECT_EQ(settings::eventLogFile(), home_.path() + "/events.log");
    // Drive C: and the data folder are created owner-only, as the default
    // drive C: is; a network folder named here is the administrator's and is
    // never made up; nothing is created in the default places.
    for (const QString& folder : {drive, app}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(QFileInfo(folder).permissions(), ownerOnly());
    }
    // Checked after all the getters have run, so it shows that asking for the network folder did
    // not create it.
    EXPECT_FALSE(QFileInfo::exists(network));
    EXPECT_FALSE(QFileInfo::exists(dataHome()));
}

TEST_F(DefaultSettings, RelativePathsBecomeAbsoluteForEveryProcessStarted)
{
    env_.set("QUORVANE_NETWORK", "examples/network");
    env_.set("QUORVANE_DRIVE_C", "/already/absolute");
    env_.set("QUORVANE_HELPFILE", "help/Quorvane.chm");
    // Rewrites the variables themselves, so that a process started later with another working
    // folder inherits paths that still point to the same place. A path that is already absolute
    // stays as it is.
    settings::makePathsAbsolute();
    EXPECT_EQ(qEnvironmentVariable("QUORVANE_NETWORK"), QDir::currentPath() + "/examples/network");
    EXPECT_EQ(qEnvironmentVariable("QUORVANE_DRIVE_C"), QStringLiteral("/already/absolute"));
    EXPECT_EQ(qEnvironmentVariable("QUORVANE_HELPFILE"), QDir::currentPath() + "/help/Quorvane.chm");
    // Only the network folder is asked for: a named one is not created, whereas asking for drive
    // C: would try to make a folder at the root.
    EXPECT_EQ(settings::networkFolder(), QDir::currentPath() + "/examples/network");
}

TEST_F(DefaultSettings, TextSettingsFollowTheEnvironment)
{
    struct Case {
        const char* variable;
        QByteArray value;
        QString (*read)();
        QString expected;
    };
    // Trailing slashes are dropped from the web site, two of them in the second row. An opener
    // with a space in its path comes back whole, not split into words.
    const Case cases[] = {
        {"QUORVANE_MAKER_URL", "https://maker.example.org", settings::makerWebSite, "https://maker.example.org"},
        {"QUORVANE_MAKER_URL", "https://maker.example.org//", settings::makerWebSite, "https://maker.example.org"},
        {"QUORVANE_CONTACT", "help@maker.example.org", settings::contactAddress, "help@maker.example.org"},
        {"QUORVANE_OPENER", "/usr/local/bin/my opener", settings::opener, "/usr/local/bin/my opener"},
    };
    for (const Case& c : cases) {
        // The value is part of the trace because one variable appears in two rows.
        SCOPED_TRACE(c.variable + std::string("=") + c.value.toStdString());
        // A guard for each row keeps its variable's setting apart from the other rows.
        EnvGuard scoped;
        scoped.set(c.variable, c.value);
        EXPECT_EQ(c.read(), c.expected);
    }
}

TEST(Settings, ProgramFolderHoldsTheRunningExecutableAndWincmd)
{
    const QString folder = settings::programFolder();
    // Compared with the path Qt reports for the test program, so the folder must not depend on the
    // working folder.
    EXPECT_EQ(folder, QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    EXPECT_EQ(settings::wincmdPath(), folder + "/wincmd");
    // The tests are built beside the interpreter.
    EXPECT_TRUE(QFileInfo(settings::wincmdPath()).isExecutable());
}
