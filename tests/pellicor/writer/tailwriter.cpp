// A writer for the viewer's tests: it changes a file the way loggers do, one
// step after the other, each step a separate system call.
//
//   tail_writer FILE STEP...
//     append:HEX        append these bytes in one write
//     lines:N:PREFIX    append N lines "PREFIX<i>\r\n" (i from 1) in one write
//     rate:N:MS:PREFIX  append N lines "PREFIX<i>\r\n", one write per line,
//                       spread evenly over MS milliseconds
//     sleep:MS          wait
//     truncate:N        cut the file to N bytes (same file)
//     rename:PATH       move the file away (rotation); FILE is gone after it
//     create:HEX        create FILE anew (a new file) holding these bytes
//     replace:HEX       put a new file holding these bytes in FILE's place by
//                       renaming it over FILE
// Exits 0 when every step was done, else 1 with the failing step on stderr.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QThread>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Opens the file with the flags given (it is created when missing) and writes the bytes in one write.
bool writeBytes(const QByteArray& path, int flags, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

bool appendBytes(const QByteArray& path, const QByteArray& bytes)
{
    return writeBytes(path, O_APPEND, bytes);
}

bool createFile(const QByteArray& path, const QByteArray& bytes)
{
    return writeBytes(path, O_TRUNC, bytes);
}

QByteArray numberedLines(const QByteArray& prefix, qint64 from, qint64 to)
{
    QByteArray text;
    for (qint64 i = from; i <= to; ++i)
        text += prefix + QByteArray::number(i) + "\r\n";
    return text;
}

bool step(const QByteArray& path, const QByteArray& spec)
{
    const qsizetype colon = spec.indexOf(':');
    const QByteArray op = spec.left(colon);
    const QByteArray arg = colon < 0 ? QByteArray() : spec.mid(colon + 1);
    if (op == "append")
        return appendBytes(path, QByteArray::fromHex(arg));
    if (op == "lines") {
        const QList<QByteArray> parts = arg.split(':');
        return parts.size() == 2 && appendBytes(path, numberedLines(parts[1], 1, parts[0].toLongLong()));
    }
    if (op == "rate") {
        const QList<QByteArray> parts = arg.split(':');
        if (parts.size() != 3)
            return false;
        const qint64 count = parts[0].toLongLong();
        const qint64 ms = parts[1].toLongLong();
        const qint64 begin = QDeadlineTimer::current().deadline();
        for (qint64 i = 1; i <= count; ++i) {
            if (!appendBytes(path, numberedLines(parts[2], i, i)))
                return false;
            const qint64 due = begin + ms * i / count;
            const qint64 now = QDeadlineTimer::current().deadline();
            if (due > now)
                QThread::msleep(static_cast<unsigned long>(due - now));
        }
        return true;
    }
    if (op == "sleep") {
        QThread::msleep(arg.toULong());
        return true;
    }
    if (op == "truncate")
        return ::truncate(path.constData(), off_t(arg.toLongLong())) == 0;
    if (op == "rename")
        return ::rename(path.constData(), arg.constData()) == 0;
    if (op == "create")
        return createFile(path, QByteArray::fromHex(arg));
    if (op == "replace") {
        const QByteArray temporary = path + ".new";
        return createFile(temporary, QByteArray::fromHex(arg)) && ::rename(temporary.constData(), path.constData()) == 0;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const QByteArray path = argv[1];
    for (int i = 2; i < argc; ++i) {
        if (!step(path, argv[i])) {
            std::fprintf(stderr, "tail_writer: step failed: %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
