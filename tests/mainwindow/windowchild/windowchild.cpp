// Quorvane's window as a process of its own, for the tests of a request to
// end from the system: built and watched for the signals as the program's
// main builds and watches it, given a plan, and brought into the state the
// test names; then it runs its event loop until a signal ends it.
//
//   window_child STATE READY [SOURCE...]
//
// The plan copies every SOURCE (a Windows path) into \C$\Apps\ of \\ATLAS.
// STATE: "idle" (the window waits), "copy" (Start Copy is clicked), or the
// command whose real box or dialog is left open: "exit" (the close's
// question), "about", "find" (the history log's find). READY is written once
// the state is reached (for "copy": once Start is clicked). A box asked where
// none should be ends the process with status 5 and the box's text on
// standard error.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/core/eventlog.h"
#include "platform/core/termination.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/treeview.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/report.h"
#include "quorvane/support/state.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(modQuorvane::ProgramTitle());
    platform::eventlog::setSource(modQuorvane::ProgramTitle());
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString state = arguments.value(0);
    const QString ready = arguments.value(1);

    modQuorvane::StateScope scope;
    frmQuorvane form;
    platform::TerminationWatch termination;
    QObject::connect(&termination, &platform::TerminationWatch::requested, &form, &frmQuorvane::endSession);
    form.Form_Load();

    const QString atlas = QStringLiteral("\\\\ATLAS");
    for (const QString& source : arguments.mid(2)) {
        form.AddDestNode(atlas);
        form.AddSrcNode(form.tvwCopyPath->index(form.tvwCopyPath->node(atlas)), QStringLiteral("\\C$\\Apps\\"), source);
        form.tvwCopyPath_Click();
    }

    QAction* command = nullptr;
    if (state == QLatin1String("exit"))
        command = form.mnuExit;
    else if (state == QLatin1String("about"))
        command = form.mnuAbout;
    else if (state == QLatin1String("find"))
        command = form.mnuFind;
    if (!command) {
        platform::ui::setDialogHandler([](const platform::ui::DialogRequest& request) -> platform::ui::DialogAnswer {
            std::fprintf(stderr, "a box was asked: %s\n", request.text.toLocal8Bit().constData());
            std::fflush(stderr);
            std::_Exit(5);
        });
    }

    const auto writeReady = [&ready] {
        QFile file(ready);
        if (!file.open(QIODevice::WriteOnly) || file.write("ready") != 5 || !file.flush()) {
            std::fprintf(stderr, "can't write %s\n", ready.toLocal8Bit().constData());
            std::_Exit(7);
        }
    };
    // A command's box counts as open once it is the modal window.
    QTimer boxWatch;
    boxWatch.setInterval(10);
    QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget()) {
            boxWatch.stop();
            writeReady();
        }
    });
    QTimer::singleShot(0, &form, [&] {
        if (command) {
            boxWatch.start();
            command->trigger();
        } else if (state == QLatin1String("copy")) {
            writeReady();
            QTest::mouseClick(form.cmdGO, Qt::LeftButton);
        } else {
            writeReady();
        }
    });
    return app.exec();
}
