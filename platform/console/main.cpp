// wincmd: stands in for the Windows command interpreter and its console commands.
//
//   wincmd FILE.bat       runs a batch file (a Windows path or a local absolute path)
//   wincmd /C command...  runs one command line (the arguments joined by blanks)
//   wincmd /K command...  runs it, then reads commands from standard input
//                         with a prompt, as the console window of cmd /K does
//   /T:bf before /C or /K sets the console's colours (background, foreground)
//   wincmd command...     the same, for a command that is not a batch file
//   wincmd                runs the lines of standard input
//
// The exit code is the last command's, or EXIT's argument. A run that runs
// out of memory ends there, with the system's message on standard error and
// exit code 1.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <new>

#include <unistd.h>

#include "platform/console/interpreter.h"
#include "platform/core/settings.h"
#include "platform/core/winerror.h"

namespace {

int run(QFile& out, QFile& err)
{
    platform::console::Interpreter interpreter(out, err);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!arguments.isEmpty() && arguments.front().startsWith(QLatin1String("/T:"), Qt::CaseInsensitive)) {
        if (::isatty(STDOUT_FILENO))
            std::fputs(platform::console::consoleColours(arguments.front().mid(3)).constData(), stdout);
        arguments.removeFirst();
    }
    if (arguments.isEmpty()) {
        QTextStream input(stdin);
        QString line;
        while (input.readLineInto(&line) && interpreter.runLine(line)) {
        }
        return interpreter.exitCode();
    }
    if (arguments.front().compare(QLatin1String("/C"), Qt::CaseInsensitive) == 0) {
        interpreter.runLine(arguments.mid(1).join(u' '));
        return interpreter.exitCode();
    }
    if (arguments.front().compare(QLatin1String("/K"), Qt::CaseInsensitive) == 0) {
        // The console stays open: its command first, then what the user types.
        bool going = interpreter.runLine(arguments.mid(1).join(u' '));
        QTextStream input(stdin);
        QString line;
        while (going) {
            out.write(platform::console::prompt().toUtf8());
            out.flush();
            if (!input.readLineInto(&line))
                break;
            going = interpreter.runLine(line);
        }
        return interpreter.exitCode();
    }
    const QString& first = arguments.front();
    if (first.endsWith(QLatin1String(".bat"), Qt::CaseInsensitive) ||
        first.endsWith(QLatin1String(".cmd"), Qt::CaseInsensitive))
        return interpreter.runBatchFile(first);
    interpreter.runLine(arguments.join(u' '));
    return interpreter.exitCode();
}

}  // namespace

int main(int argc, char** argv)
{
    platform::settings::makePathsAbsolute();
    // A write past the file-size limit fails with its reason instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    // Made now: once memory has run out, nothing more may be needed to say so.
    const QByteArray outOfMemory =
        platform::winerror::text(platform::winerror::NotEnoughMemory).toUtf8() + QByteArrayLiteral("\r\n");
    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly);
    err.open(stderr, QIODevice::WriteOnly);
    try {
        return run(out, err);
    } catch (const std::bad_alloc&) {
        err.flush();
        std::fwrite(outOfMemory.constData(), 1, std::size_t(outOfMemory.size()), stderr);
        std::fflush(stderr);
        return 1;
    }
}
