// The three run options of the Configuration menu: remote backups, delete
// instead of copy, and the hand-over of logs to Pellicor. Each is the
// checked state of its menu item; a click switches it and says so.
#include <QAction>
#include <QPushButton>

#include "platform/ui/richtextbox.h"
#include "quorvane/copyengine/copyrunner.h"
#include "quorvane/support/history.h"
#include "quorvane/support/mainform.h"

namespace {

struct OptionTexts {
    QString status;      // the status text
    QString firstLine;   // the note's first line
    QStringList lines;   // the note's further lines
};

// Switches an option: the status text, a grey note in the history log and
// the item's check mark. Returns the option's new state.
bool switchOption(modQuorvane::MainForm& form, QAction* item, const OptionTexts& off, const OptionTexts& on)
{
    const bool wasOn = item->isChecked();
    const OptionTexts& texts = wasOn ? off : on;
    form.setStatusText(texts.status);
    QString note = QStringLiteral("\r\n\t") + texts.firstLine + QStringLiteral("\r\n");
    for (const QString& line : texts.lines)
        note += line + QStringLiteral("\r\n");
    modQuorvane::WriteHistory(note, false, modQuorvane::OutputColor);
    item->setChecked(!wasOn);
    return !wasOn;
}

}  // namespace

namespace copyengine {

void CopyRunner::switchBackup()
{
    switchOption(*window_.form, controls_.backup,
                 {QStringLiteral("Remote Backup is Off."), QStringLiteral("Remote Backup is Off."),
                  {QStringLiteral("Quorvane will overwrite the Source File on the"),
                   QStringLiteral("Selected Node if it exists without making a backup first.")}},
                 {QStringLiteral("Remote Backup is On."), QStringLiteral("Remote Backup is On."),
                  {QStringLiteral("Quorvane will first create backups named"),
                   QStringLiteral("after the local system time and the Source File name"),
                   QStringLiteral("on each Selected Node if the Source File exists before"),
                   QStringLiteral("overwriting it on the Selected Node.")}});
    showHistoryForOption();
}

void CopyRunner::switchDeleteSources()
{
    const bool on =
        switchOption(*window_.form, controls_.deleteSources,
                     {QStringLiteral("Delete Destination Files is Off."), QStringLiteral("Delete Destination Files is Off."),
                      {QStringLiteral("Quorvane will COPY Source Files to"),
                       QStringLiteral("Destination Folders on all Selected Nodes.")}},
                     {QStringLiteral("Delete Destination Files is On."), QStringLiteral("Delete Detination Files is On."),
                      {QStringLiteral("Quorvane will DELETE any source files it finds in the"),
                       QStringLiteral("Destination Folder on any Selected Nodes instead of copying them.")}});
    controls_.start->setText(on ? QStringLiteral("Start &Delete") : QStringLiteral("Start &Copy"));
    window_.recountPlan();
    showHistoryForOption();
}

void CopyRunner::switchCreateLogs()
{
    switchOption(*window_.form, controls_.createLogs,
                 {QStringLiteral("Log Monitoring is Off."), QStringLiteral("Log Monitoring is Off."),
                  {QStringLiteral("Quorvane will NOT monitor any Logs or Reports"),
                   QStringLiteral("it creates with Pellicor.")}},
                 {QStringLiteral("Log Monitoring is On."), QStringLiteral("Log Monitoring is On."),
                  {QStringLiteral("Quorvane will monitor any Logs or Reports"), QStringLiteral("it creates using Pellicor.")}});
    showHistoryForOption();
}

void CopyRunner::showHistoryForOption()
{
    // The note is seen: the history view comes up.
    if (history_->isHidden())
        window_.showHistory();
}

}  // namespace copyengine
