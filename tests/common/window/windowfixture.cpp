/*
 * Fills the temporary network in the constructor, which GoogleTest runs before SetUp(), so the
 * nodes exist when Form_Load() runs.
 */
#include "common/window/windowfixture.h"

#include <QTimer>

#include "platform/core/net.h"

WindowTest::WindowTest()
{
    world.addDomain(QStringLiteral("CORP"));
    world.addNode(QStringLiteral("CORP"), platform::net::computerName(), QStringLiteral("address=127.0.0.1\n"));
    world.addNode(QStringLiteral("CORP"), QStringLiteral("ATLAS"), QStringLiteral("address=127.0.0.2\n"));
    world.addNode(QStringLiteral("CORP"), QStringLiteral("BOREAS"), QStringLiteral("address=127.0.0.3\n"));
}

void WindowTest::SetUp()
{
    // form is the last member declared, so the window is destroyed before the others.
    form = std::make_unique<frmQuorvane>();
    form->Form_Load();
}

void whenIdle(std::function<void()> action)
{
    QTimer::singleShot(0, qApp, std::move(action));
}
