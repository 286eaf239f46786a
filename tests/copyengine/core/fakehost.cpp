/*
 * Answers what the copy run asks of its host and records each question for the test to check:
 * boxes, folders and connections go into lists, and box answers come from a queue filled
 * beforehand.
 */
#include "fakehost.h"

#include <QDir>
#include <gtest/gtest.h>

#include "platform/core/net.h"
#include "platform/core/paths.h"

bool FakeHost::okCancelBox(const QString& text)
{
    boxes.append(text);
    // An empty queue fails the test but still answers Cancel.
    if (answers.isEmpty()) {
        ADD_FAILURE() << "A box that the test did not expect: " << text.toStdString();
        return false;
    }
    return answers.takeFirst();
}

QString FakeHost::makeFolder(const QString& folderPath)
{
    folderCommands.append(folderPath);
    // Runs before makesFolders is read, so the callback can still change it.
    if (duringMakeFolder)
        duringMakeFolder();
    if (!makesFolders)
        return {};
    const platform::paths::Mapped local = platform::paths::toLocal(folderPath);
    if (!local.ok())
        return local.error + "\r\n";
    if (!QDir().mkpath(local.path))
        return "Access is denied.\r\n";
    return {};
}

bool FakeHost::checkConnection(const QString& nodeName)
{
    checked.append(nodeName);
    const int result = platform::net::addConnection(nodeName, QString(), platform::net::ConnectInteractive);
    return result == 0 || result == 1219;
}

QString FakeHost::historyText() const
{
    QStringList texts;
    for (const Entry& entry : history)
        texts << entry.text;
    return texts.join('|');
}
