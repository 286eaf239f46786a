#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "quorvane/copyengine/core/copyrun.h"

// A host for the copy run without a window: it records what the run shows
// and answers its boxes from a queue. Folders are made directly and
// connections checked against the network folder, as the window does.
class FakeHost : public copyengine::Host {
public:
    struct Entry {
        QString text;
        bool bold;
        std::uint32_t color;
    };

    void writeHistory(const QString& text, bool bold, std::uint32_t color) override
    {
        history.append({text, bold, color});
    }
    void setStatus(const QString& text) override { statuses.append(text); }
    void setProgress(qint64 reached, int percent) override
    {
        progress.append(reached);
        percents.append(percent);
    }
    void setItemState(const QString& key, copyengine::ItemState state) override
    {
        states[key] = state;
        stateLog.append(key);
    }
    bool unattended() const override { return unattendedRun; }
    bool okCancelBox(const QString& text) override;
    void yield() override
    {
        ++yields;
        if (onYield)
            onYield();
    }
    bool abortRequested() const override { return abort; }
    void requestAbort() override { abort = true; }
    QString makeFolder(const QString& folderPath) override;
    bool firstUse(const QString& nodeName) override
    {
        if (tried.contains(nodeName))
            return false;
        tried.append(nodeName);
        return true;
    }
    bool checkConnection(const QString& nodeName) override;
    void unfinishedFile(const QString& localPath) override
    {
        unfinished.append(localPath);
        if (onUnfinished)
            onUnfinished(localPath);
    }

    // The history as one text, entries separated by "|".
    QString historyText() const;

    bool unattendedRun = false;
    bool abort = false;
    QList<bool> answers;  // okCancelBox: true OK, false Cancel, in order
    QStringList boxes;
    QList<Entry> history;
    QStringList statuses;
    QList<qint64> progress;
    QList<int> percents;
    QHash<QString, copyengine::ItemState> states;
    QStringList stateLog;
    QStringList tried;
    QStringList checked;
    QStringList folderCommands;
    QStringList unfinished;
    int yields = 0;
    std::function<void()> onYield;
    // Called with the temporary file a copy has begun to write (and with an
    // empty text once it is gone).
    std::function<void(const QString&)> onUnfinished;
    // What happens while the console's mkdir runs (Abort pressed, say); and
    // whether it makes the folder (else it gives no answer at all).
    std::function<void()> duringMakeFolder;
    bool makesFolders = true;
};
