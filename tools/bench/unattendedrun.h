#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// Starts Quorvane's unattended run of root/plan.xml in a world of its own
// below root (drive C:, the network folder, the data folder and the event log
// file), without a display, as a scheduler would start it.
inline void startUnattended(QProcess& process, const QString& root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(display));
    environment.insert("QUORVANE_DRIVE_C", root + "/drive_c");
    environment.insert("QUORVANE_NETWORK", root + "/network");
    environment.insert("QUORVANE_APPDATA", root);
    environment.insert("QUORVANE_EVENTLOG", root + "/events.log");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(root);
    process.start(QCoreApplication::applicationDirPath() + "/quorvane", {root + "/plan.xml"});
}
