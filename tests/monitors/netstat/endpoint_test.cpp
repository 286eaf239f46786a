// The hosts taken from a sample's endpoints, and which of them may go into a command.
#include <gtest/gtest.h>

#include "common/qtprint.h"
#include "quorvane/monitors/netstat/endpoint.h"

using namespace monitors::netstat;

namespace {

TEST(EndpointTest, TheHostOfAnEndpoint)
{
    struct Case {
        const char* endpoint;
        const char* host;
    };
    const Case cases[] = {
        {"10.0.0.5:445", "10.0.0.5"},
        {"host:http", "host"},
        {"*:*", "*"},
        {"  10.0.0.5:445  ", "10.0.0.5"},
        // IPv6 addresses are bracketed, with the port after the bracket.
        {"[::1]:22", "::1"},
        {"[::]:0", "::"},
        {"[fe80::1%4]:5353", "fe80::1%4"},
        // Without a port.
        {"host", "host"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        EXPECT_EQ(EndpointHost(QString::fromLatin1(c.endpoint)), QString::fromLatin1(c.host));
    }
}

TEST(EndpointTest, OnlyPlainHostsGoIntoCommands)
{
    struct Case {
        QString host;
        bool safe;
    };
    const Case cases[] = {
        {QStringLiteral("10.0.0.5"), true},
        {QStringLiteral("::1"), true},
        {QStringLiteral("fe80::1%4"), true},
        {QStringLiteral("[::1]"), true},
        {QStringLiteral("mail-01.corp_net.example"), true},
        // What a command line could take for something else.
        {QString(), false},
        {QStringLiteral("-debug"), false},
        {QStringLiteral("host name"), false},
        {QStringLiteral("a&b"), false},
        {QStringLiteral("a|b"), false},
        {QStringLiteral("a;b"), false},
        {QStringLiteral("\"a\""), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("h\u00f6st"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        EXPECT_EQ(IsSafeHost(c.host), c.safe);
    }
}

}  // namespace
