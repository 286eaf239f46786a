#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class frmTarvik;

namespace pellicor::viewer {

// The registry of open tail windows of the frame: one window per file, keyed
// by the file's key (see fileKey), in the order the windows were added.
class MonitorRegistry {
public:
    // Adds a window; false (nothing added) when the key is present.
    bool add(const QString& key, frmTarvik* window);
    // The window of a key, or nullptr.
    frmTarvik* find(const QString& key) const;
    // Removes the key when it belongs to this window (a window that was
    // refused never removes the entry of the window that holds its key).
    void remove(const QString& key, const frmTarvik* window);

    qsizetype count() const;
    // The window at a position (from 0), in the order of addition.
    frmTarvik* at(qsizetype index) const;
    QList<frmTarvik*> windows() const;

private:
    struct Item {
        QString key;
        QPointer<frmTarvik> window;
    };
    void dropClosed() const;

    mutable QList<Item> items_;
};

}  // namespace pellicor::viewer
