// Quorvane: a workbench for the administrator of a Windows-style network.
#include <QApplication>

#include "platform/core/eventlog.h"
#include "platform/core/settings.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/state.h"

int main(int argc, char** argv)
{
    platform::settings::makePathsAbsolute();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    platform::eventlog::setSource(QStringLiteral("Quorvane"));

    // The program-wide state lives before the window and after it.
    modQuorvane::StateScope state;
    frmQuorvane form;
    form.Form_Load();
    return app.exec();
}
