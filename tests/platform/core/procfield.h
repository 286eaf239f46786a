#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The number that follows a field's name on its line of a /proc file of
// "name: value [unit]" lines ("MemTotal:" in /proc/meminfo, "syscr:" in
// /proc/self/io); -1 when the file or the field is not there.
inline qint64 procField(const QString& file, const QByteArray& name)
{
    QFile proc(file);
    if (!proc.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : proc.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).simplified().split(' ').value(0).toLongLong();
    return -1;
}
