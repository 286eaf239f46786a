// The Help menu: the help file, the maker's product page, the about box.
#include <QFileInfo>
#include <QPointer>

#include "platform/core/settings.h"
#include "platform/core/shell.h"
#include "platform/ui/dialogs.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/mainwindow/frmquorvaneabout.h"
#include "quorvane/support/history.h"
#include "quorvane/support/report.h"

namespace {

QString productPage()
{
    return platform::settings::makerWebSite() + QStringLiteral("/Quorvane.html");
}

}  // namespace

void frmQuorvane::mnuContents_Click()
{
    const QString helpFile = platform::settings::helpFile();
    if (QFileInfo::exists(helpFile)) {
        openForHelp(modQuorvane::WindowsPath(helpFile));
    } else {
        openForHelp(productPage());
    }
}

void frmQuorvane::mnuWeb_Click()
{
    openForHelp(productPage());
}

void frmQuorvane::openForHelp(const QString& target, QWidget* boxOwner)
{
    QString description;
    if (platform::shell::execute(QStringLiteral("open"), target, &description) > 32)
        return;
    platform::ui::msgBox(description, platform::ui::msg::Critical, formCaption(), boxOwner ? boxOwner : this);
    modQuorvane::WriteHistory(QStringLiteral("Error: ") + description + QStringLiteral("\r\n"), true,
                              modQuorvane::ErrorColor);
}

void frmQuorvane::mnuAbout_Click()
{
    // On the heap, through the dialog layer: the window may be closed while
    // the box runs.
    QPointer<frmQuorvaneAbout> about = new frmQuorvaneAbout(this);
    platform::ui::execModal(about);
    delete about.data();
}
