#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// The socket helper (helper/sockethelper.cpp) as a child process of a test:
// started with its specs, it holds their sockets open until closed or ended.
// program: a copy of the helper to run in its place (empty: the helper).
class SocketHelperProcess {
public:
    explicit SocketHelperProcess(const QStringList& specs, const QString& program = {});
    ~SocketHelperProcess();
    SocketHelperProcess(const SocketHelperProcess&) = delete;
    SocketHelperProcess& operator=(const SocketHelperProcess&) = delete;

    // The helper's executable.
    static QString HelperPath();

    bool ready() const { return ready_; }
    qint64 pid() const { return process_.processId(); }
    // The local ports of spec number n (listener first, then client and
    // accepted end of each connection).
    QList<quint16> ports(int n) const { return ports_.value(n); }
    // Closes the sockets of spec number n and waits until the helper did.
    bool close(int n);

private:
    QString readLine(int timeoutMs = 30000);

    QProcess process_;
    QList<QList<quint16>> ports_;
    bool ready_ = false;
};
