#pragma once

#include <QIODevice>
#include <QString>

// Where a console command writes: its standard output and standard error,
// each a device (wincmd's own streams, a redirection file, or a buffer in
// tests). Everything is written as UTF-8 with CR LF line ends.
namespace platform::console {

struct Io {
    QIODevice& out;
    QIODevice& err;
};

// Writes text as it is. A long text is encoded and written a piece at a
// time, so that no whole copy of it is made.
void write(QIODevice& device, QStringView text);

// Writes text and a CR LF (in one write when the text is short).
void writeLine(QIODevice& device, QStringView text = {});

// A name (of a file, a program, a node) as a command shows it: a control
// character, a line or paragraph separator or a format character is written
// as an escape (\n, \r, \t, \xHH or \uHHHH) and a backslash doubled, so
// that a name always stays one piece of one line.
QString printableName(const QString& name);

// Pushes buffered bytes of a file device through to the file; other devices
// are left alone.
void flush(QIODevice& device);

}  // namespace platform::console
