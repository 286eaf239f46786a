// A stand-in for the log viewer in hand-over tests: it creates its control
// file in the data folder, copies whatever is appended to it into
// <pid>.received, and ends when <pid>.stop appears (or after a minute),
// deleting its control file.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = qEnvironmentVariable("QUORVANE_APPDATA", QCoreApplication::applicationDirPath());
    const QString base = folder + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid());
    const QString control = base + QStringLiteral(".control");
    {
        QFile create(control);
        if (!create.open(QIODevice::WriteOnly))
            return 1;
    }
    QFile received(base + QStringLiteral(".received"));
    if (!received.open(QIODevice::WriteOnly))
        return 1;
    qint64 offset = 0;
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(base + QStringLiteral(".stop")) && clock.elapsed() < 60000) {
        QFile file(control);
        if (file.open(QIODevice::ReadOnly) && file.size() > offset) {
            file.seek(offset);
            const QByteArray added = file.readAll();
            offset += added.size();
            received.write(added);
            received.flush();
        }
        QThread::msleep(20);
    }
    QFile::remove(control);
    return 0;
}
