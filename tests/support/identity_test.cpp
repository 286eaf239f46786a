// Identity, the network error table and the connection check of a node.
#include "platform/core/net.h"
#include "quorvane/support/identity.h"
#include "quorvane/support/state.h"
#include "supportfixture.h"

using namespace modQuorvane;

namespace {

TEST(NetErrorTable, HoldsTheFortyNineCodes)
{
    StateScope scope;
    ASSERT_TRUE(InitWNetErrors());
    // The row number is the error code, from 0 to 2500. Column 0 holds the name of the error and
    // column 1 its explanation, and a code without an entry has an empty name.
    const auto& table = scope.get().WNET_ERRORS;
    ASSERT_EQ(table.size(), 2501u);
    int filled = 0;
    for (const auto& row : table)
        filled += row[0].isEmpty() ? 0 : 1;
    EXPECT_EQ(filled, 49);
    EXPECT_EQ(table[53][0], QStringLiteral("ERROR_BAD_NETPATH"));
    EXPECT_EQ(table[1385][1], table[1380][1]);
    EXPECT_EQ(table[1326][1], QStringLiteral("Logon failure \u2014 unknown user name or bad password."));
    for (int code : {1351, 1352, 1808})
        EXPECT_EQ(table[code][1].count(QStringLiteral("\r\n")), 1) << code;
    // 2250 lies inside the table but has no entry. The connection test for ERIDANI relies on this
    // to get the bare number reported.
    EXPECT_TRUE(table[2250][0].isEmpty());
}

TEST(Identity, UserNameIsTheAccountInCapitals)
{
    StateScope scope;
    // Only the user name is put in capitals. The computer name is passed on as the platform gives
    // it.
    EXPECT_EQ(GetWindowsUserName(), platform::net::userName().toUpper());
    EXPECT_EQ(GetLocalComputerName(), platform::net::computerName());
}

class ConnectionTest : public SupportTest {
protected:
    void SetUp() override
    {
        // The nodes spell the account in small letters, and ATLAS must still count as knowing ANN.
        state().LocalUserName = QStringLiteral("ANN");
        // Without the filled table every failure would be reported by its number, as the
        // unattended test shows.
        InitWNetErrors();
        world.addDomain(QStringLiteral("CORP"));
        // Each node stands for one outcome. ATLAS knows the account and BOREAS does not, CYGNUS
        // answers with an error that counts as success, DENEB with one that the table explains,
        // and ERIDANI and FORNAX with codes it has no text for.
        world.addNode(QStringLiteral("CORP"), QStringLiteral("ATLAS"), QStringLiteral("accounts=ann\n"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("BOREAS"), QStringLiteral("accounts=administrator\n"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("CYGNUS"),
                      QStringLiteral("accounts=ann\nconnect_error=1219\n"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("DENEB"), QStringLiteral("connect_error=1351\n"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("ERIDANI"), QStringLiteral("connect_error=2250\n"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("FORNAX"), QStringLiteral("connect_error=-5\n"));
    }
};

struct Success {
    const char* node;
    const char* status;
};

TEST_F(ConnectionTest, SuccessReportsWhoWasValidatedByWhom)
{
    const Success cases[] = {
        // A node that knows the account validates it by its domain.
        {"\\\\ATLAS", "User ANN validated by CORP"},
        // One that does not connects with no user name: two blanks in a row.
        {"\\\\BOREAS", "User  validated by \\\\BOREAS"},
        // A connection with other credentials that exists already counts too.
        {"\\\\CYGNUS", "User ANN validated by CORP"},
    };
    for (const Success& c : cases) {
        EXPECT_TRUE(CheckNetConnection(QString::fromLatin1(c.node))) << c.node;
        EXPECT_EQ(status(), QString::fromLatin1(c.status));
        // The history entry is the same text as the status line.
        EXPECT_TRUE(history().endsWith(QString::fromLatin1(c.status))) << history().toStdString();
    }
}

// The two texts are kept apart because they can differ: for a code without an entry the box text
// ends with a line break and the history entry does not.
struct Failure {
    const char* node;
    const char* box;      // the box's text after the lead line and a blank line
    const char* history;  // the history entry after the lead line
    // True for the codes the table explains, where the lead line also goes to the status line. A
    // failure reported by its number leaves the status line alone.
    bool statusChanges;
    int unattendedType;
};

// NOWHERE is never added to the world, so it fails with code 53. The negative code of FORNAX
// cannot be a row of the table at all and has to be reported by its number.
const Failure kFailures[] = {
    {"\\\\NOWHERE", "ERROR_BAD_NETPATH\r\nThe specified network path is invalid.",
     "ERROR_BAD_NETPATH\r\nThe specified network path is invalid.", true, 2},
    {"\\\\DENEB",
     "ERROR_CANT_ACCESS_DOMAIN_INFO\r\nIndicates that a Windows NT Server could not be contacted or that objects "
     "within\r\nthe domain are protected such that necessary information could not be retrieved.",
     "ERROR_CANT_ACCESS_DOMAIN_INFO\r\nIndicates that a Windows NT Server could not be contacted or that objects "
     "within\r\nthe domain are protected such that necessary information could not be retrieved.",
     true, 2},
    {"\\\\ERIDANI", "WNETAddConnection3 returns error code: 2250\r\n", "WNETAddConnection3 returns error code: 2250",
     false, 2},
    {"\\\\FORNAX", "WNETAddConnection3 returns error code: -5\r\n", "WNETAddConnection3 returns error code: -5", false,
     1},
};

TEST_F(ConnectionTest, FailuresAreExplainedInABoxAndTheHistory)
{
    for (const Failure& f : kFailures) {
        const QString node = QString::fromLatin1(f.node);
        const QString lead = QStringLiteral("Can't access Security Descriptor on node ") + node;
        // Set again in each round, so that a status line left alone can be told from one that was
        // written.
        form->setStatusText(QStringLiteral("before"));
        // The box has no title of its own: the application's title shows.
        dialogs.message(lead + QStringLiteral("\r\n\r\n") + QString::fromUtf8(f.box), platform::ui::msg::OK,
                        QStringLiteral("Quorvane"), platform::ui::msg::Critical);
        EXPECT_FALSE(CheckNetConnection(node)) << f.node;
        EXPECT_EQ(dialogs.asked().last().text, lead + QStringLiteral("\r\n\r\n") + QString::fromUtf8(f.box));
        // The log holds single line breaks, so those of the expected text are converted before the
        // comparison.
        EXPECT_TRUE(history().endsWith(lead + QStringLiteral("\n") +
                                       QString::fromUtf8(f.history).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))))
            << history().toStdString();
        EXPECT_EQ(status(), f.statusChanges ? lead : QStringLiteral("before")) << f.node;
    }
}

TEST_F(ConnectionTest, UnattendedFailuresGoToTheEventLogWithoutABox)
{
    // Unattended, the error table is never filled: every failure reports its number.
    state().CommandLineMode = true;
    // The table keeps its full size with empty rows, so looking up 53 stays in range and finds no
    // name.
    state().WNET_ERRORS.assign(2501, {});
    EXPECT_FALSE(CheckNetConnection(QStringLiteral("\\\\NOWHERE")));
    EXPECT_FALSE(CheckNetConnection(QStringLiteral("\\\\FORNAX")));
    EXPECT_TRUE(dialogs.asked().isEmpty());
    const QStringList lines = world.eventLogLines();
    ASSERT_EQ(lines.size(), 2);
    // An entry takes one line of the event log, with tabs between its fields. Line breaks in the
    // message are written out as \r\n and backslashes are doubled, so the two before NOWHERE
    // become four.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tQuorvane\t2\tCan't access Security Descriptor on node \\\\\\\\NOWHERE"
                                                  "\\r\\n\\r\\nWNETAddConnection3 returns error code: 53")))
        << lines[0].toStdString();
    // The negative code is logged with type 1, where code 53 has type 2.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\tQuorvane\t1\t"))) << lines[1].toStdString();
    EXPECT_TRUE(history().contains(QStringLiteral("WNETAddConnection3 returns error code: 53")));
}

TEST_F(ConnectionTest, AnOfflineNodeIsUnreachable)
{
    // The node exists and knows the account, so only its being offline can make the check fail.
    world.addNode(QStringLiteral("CORP"), QStringLiteral("GEMINI"), QStringLiteral("online=false\naccounts=ann\n"));
    dialogs.message(QStringLiteral("ERROR_NETWORK_UNREACHABLE"));
    EXPECT_FALSE(CheckNetConnection(QStringLiteral("\\\\GEMINI")));
}

}  // namespace
