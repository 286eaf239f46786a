// Another program that uses the shell pipe, as a second instance of Quorvane
// of the same user does: runs each command line given as an argument through
// ShellPipe, one after the other, and prints each output on a line of its own
// in base64 (so that line ends and empty outputs stay exact). It runs as an
// unattended run does: a pipe failure goes to the event log and ends it.
#include <QCoreApplication>
#include <QFile>

#include "platform/core/settings.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

int main(int argc, char** argv)
{
    platform::settings::makePathsAbsolute();
    QCoreApplication app(argc, argv);
    modQuorvane::StateScope scope;
    modQuorvane::state().CommandLineMode = true;
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 2;
    for (const QString& command : QCoreApplication::arguments().mid(1)) {
        const QByteArray line = modQuorvane::ShellPipe(command).toUtf8().toBase64() + '\n';
        if (out.write(line) != line.size() || !out.flush())
            return 2;
    }
    return 0;
}
