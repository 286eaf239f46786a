/*
 * Runs a helper program as a child process and talks to it in lines of text. The constructor
 * collects port lines until "ready", close() sends a request and waits for its confirmation, and
 * the destructor closes the helper's input before waiting for its end. All replies pass through
 * readLine(), where an empty string means failure.
 */
#include "sockethelperprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

QString SocketHelperProcess::HelperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/sockethelper");
}

SocketHelperProcess::SocketHelperProcess(const QStringList& specs, const QString& program)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program.isEmpty() ? HelperPath() : program, specs);
    if (!process_.waitForStarted(30000))
        return;
    for (;;) {
        const QString line = readLine();
        if (line.isEmpty())
            return;
        if (line == u"ready")
            break;
        QList<quint16> ports;
        const QStringList fields = line.split(u' ');
        // The first two fields are skipped: "x y 5000 5001" gives ports 5000 and 5001.
        for (qsizetype i = 2; i < fields.size(); ++i)
            ports.append(static_cast<quint16>(fields[i].toUInt()));
        ports_.append(ports);
    }
    // Each spec must have brought one line.
    ready_ = ports_.size() == specs.size();
}

SocketHelperProcess::~SocketHelperProcess()
{
    process_.closeWriteChannel();
    if (!process_.waitForFinished(30000)) {
        process_.kill();
        process_.waitForFinished(30000);
    }
}

bool SocketHelperProcess::close(int n)
{
    process_.write(QStringLiteral("close %1\n").arg(n).toLatin1());
    return readLine() == QStringLiteral("closed %1").arg(n);
}

QString SocketHelperProcess::readLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!process_.canReadLine()) {
        if (deadline.hasExpired() || process_.state() != QProcess::Running)
            return {};
        // At least 1 ms, since a negative wait would never time out.
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return QString::fromLatin1(process_.readLine()).trimmed();
}
