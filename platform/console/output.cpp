#include "platform/console/output.h"

#include <QFileDevice>

namespace platform::console {

void write(QIODevice& device, const QString& text)
{
    device.write(text.toUtf8());
}

void writeLine(QIODevice& device, const QString& text)
{
    device.write(text.toUtf8() + "\r\n");
}

void flush(QIODevice& device)
{
    if (auto* file = qobject_cast<QFileDevice*>(&device))
        file->flush();
}

}  // namespace platform::console
