// Pellicor's frame as a process of its own, for the tests that end the viewer
// from outside while its filters have commands queued: built and watched for
// the signals as the program's main builds and watches it, given the
// program's command line, and run until it ends.
//
//   pellicor_viewer_child [--close-when FILE] [--close-all-when FILE]
//                         [--hold-starts FILE] ARGUMENT...
//
// The ARGUMENTs are the viewer's command line. The question whether to load a
// configuration file named there is answered Yes, and the question whether to
// save the current configuration No; any other box ends the process with
// status 5 and the box's text on standard error. With --close-when, the frame
// is closed as its user closes it once FILE exists; with --close-all-when,
// Window > Close All runs once FILE exists. With --hold-starts, every command
// start waits until FILE exists (FILE.held is made when the first one waits),
// then goes on.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include <csignal>

#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/modtarvik.h"
#include "pellicor/viewer/state.h"
#include "platform/core/process.h"
#include "platform/core/settings.h"
#include "platform/core/termination.h"
#include "platform/ui/dialogs.h"

namespace msg = platform::ui::msg;

int main(int argc, char** argv)
{
    platform::settings::makePathsAbsolute();
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(modTarvik::ProgramTitle());

    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString closeWhen;
    QString closeAllWhen;
    QString holdStarts;
    for (;;) {
        const QString option = arguments.value(0);
        QString* value = option == QLatin1String("--close-when")       ? &closeWhen
                         : option == QLatin1String("--close-all-when") ? &closeAllWhen
                         : option == QLatin1String("--hold-starts")    ? &holdStarts
                                                                       : nullptr;
        if (!value)
            break;
        *value = arguments.value(1);
        arguments = arguments.mid(2);
    }

    if (!holdStarts.isEmpty()) {
        platform::process::setInterceptor([holdStarts](const platform::process::Request&) {
            if (!QFileInfo::exists(holdStarts)) {
                QFile held(holdStarts + QStringLiteral(".held"));
                held.open(QIODevice::WriteOnly);
                // Not for ever: a test that failed before letting it go ends all the same.
                for (int waited = 0; !QFileInfo::exists(holdStarts) && waited < 60000; waited += 5)
                    QThread::msleep(5);
            }
            return std::optional<platform::process::Started>();
        });
    }

    platform::ui::setDialogHandler([](const platform::ui::DialogRequest& request) {
        platform::ui::DialogAnswer answer;
        if (request.kind == platform::ui::DialogRequest::Kind::Message &&
            request.text.startsWith(QLatin1String("Do you want to load configration file?"))) {
            answer.button = msg::Yes;
        } else if (request.kind == platform::ui::DialogRequest::Kind::Message &&
                   request.text == QLatin1String("Save Current Configuration?")) {
            answer.button = msg::No;
        } else {
            std::fprintf(stderr, "a box was asked: %s\n", request.text.toLocal8Bit().constData());
            std::fflush(stderr);
            std::_Exit(5);
        }
        return answer;
    });

    // As the program's main: the state around the frame, the request to end
    // from the system wired to the frame's end of session.
    modTarvik::StateScope state;
    MDITarvik frame;
    platform::TerminationWatch termination;
    QObject::connect(&termination, &platform::TerminationWatch::requested, &frame, &MDITarvik::endSession);

    QTimer closeWatch;
    if (!closeWhen.isEmpty() || !closeAllWhen.isEmpty()) {
        closeWatch.setInterval(10);
        QObject::connect(&closeWatch, &QTimer::timeout, &frame, [&] {
            if (!closeAllWhen.isEmpty() && QFileInfo::exists(closeAllWhen)) {
                closeAllWhen.clear();
                frame.closeAll();
            }
            if (!closeWhen.isEmpty() && QFileInfo::exists(closeWhen)) {
                closeWhen.clear();
                frame.close();
            }
            if (closeWhen.isEmpty() && closeAllWhen.isEmpty())
                closeWatch.stop();
        });
        closeWatch.start();
    }

    if (!frame.MDIForm_Load(arguments) || frame.hasClosed())
        return 0;
    const int status = app.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
