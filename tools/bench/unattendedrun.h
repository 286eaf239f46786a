#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <sys/resource.h>

// Starts Quorvane's unattended run of root/plan.xml in a world of its own
// below root (drive C:, the network folder, the data folder and the event log
// file), without a display, as a scheduler would start it; under a limit of
// open files (as `ulimit -n` sets it) when openFiles is not 0.
inline void startUnattended(QProcess& process, const QString& root, rlim_t openFiles = 0)
{
    if (openFiles)
        process.setChildProcessModifier([openFiles] {
            const struct rlimit limit {openFiles, openFiles};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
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

// The network folder below root: three domains of 40 nodes (CORP more when
// the plan has more), each with a C$ share; the first nodes of CORP are named
// `nodes` (the plan's), the others by their domain and number.
inline void makeNetwork(const QString& root, const QStringList& nodes)
{
    for (const char* domain : {"CORP", "LAB", "WORKGROUP"}) {
        const int count = QString(domain) == "CORP" ? qMax(40, int(nodes.size())) : 40;
        for (int n = 0; n < count; ++n) {
            const QString name = QString(domain) == "CORP" && n < nodes.size()
                                     ? nodes.at(n)
                                     : QStringLiteral("%1%2").arg(domain).arg(n, 2, 10, QLatin1Char('0'));
            const QString folder = root + "/network/" + domain + "/" + name;
            QDir().mkpath(folder + "/C$");
            QFile ini(folder + "/node.ini");
            if (ini.open(QIODevice::WriteOnly))
                ini.write(QStringLiteral("[node]\r\naddress=127.0.0.%1\r\n").arg(n % 250 + 2).toLatin1());
        }
    }
}
