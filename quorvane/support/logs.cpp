// The Logs folder, and the hand-over of a log file to Pellicor through its
// control file.
#include "quorvane/support/logs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/filewait.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/settings.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/doevents.h"
#include "quorvane/support/history.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/report.h"
#include "quorvane/support/state.h"

namespace modQuorvane {

namespace {

// At most this many processes are examined when looking for one.
constexpr int MaxProcesses = 1024;

// Gives the local form of a Windows path, or an empty string when the path cannot be mapped.
// Callers test for the empty result before they touch the file system; the mapping's own error
// text is dropped here, so a caller that wants it has to call toLocal again, as CreateLogPath
// does.
QString localForm(const QString& windowsPath)
{
    const platform::paths::Mapped mapped = platform::paths::toLocal(windowsPath);
    return mapped.ok() ? mapped.path : QString();
}

// Does nothing while there is no main window, so the callers need no check of their own.
void setPointer(platform::ui::MousePointer pointer)
{
    if (MainForm* form = mainForm())
        form->setFormMousePointer(pointer);
}

// Clears the check mark of the log option. Both the window and its action may be absent, and then
// nothing changes.
void disableLogMonitoring()
{
    if (MainForm* form = mainForm())
        if (QAction* option = form->createLogsOption())
            option->setChecked(false);
}

// The folder of the program's data (Logs, Pellicor's control file), local.
QString dataFolder()
{
    return platform::settings::dataFolder();
}

// Process 4312, for example, gets "4312.control" directly in the data folder. ShowLog builds the
// same file name a second time for its waiter, so the two must be changed together.
QString controlFile(qint64 pid)
{
    return dataFolder() + QLatin1Char('/') + QString::number(pid) + QStringLiteral(".control");
}

// The first running Pellicor that takes hand-overs from this program: its
// control file is in this program's data folder. A viewer that uses another
// data folder never reads what is appended here. -1 when none runs.
qint64 FindOwnViewer(QString* exePath)
{
    const QList<qint64> pids = platform::process::processIds();
    for (qsizetype i = 0; i < pids.size() && i < MaxProcesses; ++i) {
        // A process whose modules can't be read, or that lists none, is passed over. The first
        // module is taken as the executable, and its name must match exactly, upper and lower case
        // included.
        const std::optional<QStringList> modules = platform::process::modules(pids.at(i));
        if (!modules || modules->isEmpty() || platform::process::windowsName(modules->first()) != u"Pellicor.exe")
            continue;
        // A matching name is not enough: without a control file here the search goes on to the
        // next process. On -1 the caller's exePath has not been touched.
        if (QFileInfo::exists(controlFile(pids.at(i)))) {
            *exePath = WindowsPath(modules->first());
            return pids.at(i);
        }
    }
    return -1;
}

}  // namespace

// Built from a local file name without an extension and returned in Windows form for messages.
// Callers turn it back with localForm before they test or start the file.
QString PellicorPath()
{
    return WindowsPath(platform::settings::programFolder() + QStringLiteral("/pellicor"));
}

// Only joins text: neither the folder nor the file is looked at, and fileName is appended as it
// stands.
QString LogFilePath(const QString& fileName)
{
    return WindowsPath(dataFolder() + QStringLiteral("/Logs")) + QStringLiteral("\\") + fileName;
}

// Returns the Windows path of a file in the Logs folder, making the folder and an empty file where
// they are missing. An empty result means failure; each failure is shown in a box and written to
// the history, except an empty fileName, which returns silently.
QString CreateLogPath(const QString& fileName)
{
    if (fileName.isEmpty())
        return {};
    const QString localFolder = dataFolder() + QStringLiteral("/Logs");
    const QString folder = WindowsPath(localFolder) + QStringLiteral("\\");
    if (!QFileInfo(localFolder).isDir()) {
        // mkdir makes one level only, so the data folder must already exist. Success is judged by
        // looking for the folder again, not by mkdir's result, which is also false when the folder
        // has appeared in the meantime.
        QDir().mkdir(localFolder);
        if (!QFileInfo(localFolder).isDir()) {
            const QString text = QStringLiteral("Can't create Logs Folder: \r\n") + folder + QStringLiteral("\r\n\r\n");
            WriteHistory(text + QStringLiteral("\r\n"), true, ErrorColor);
            InteractiveBox(text, platform::ui::msg::Critical, FormCaption());
            return {};
        }
    }
    const QString path = folder + fileName;
    const QString local = localForm(path);
    if (local.isEmpty()) {
        const QString text = QStringLiteral("CreateLogPath: ") + platform::paths::toLocal(path).error;
        InteractiveBox(text, platform::ui::msg::Critical, FormCaption());
        WriteHistory(text, true, ErrorColor);
        return {};
    }
    // Opening with WriteOnly truncates, so this check is what keeps the contents of an existing
    // log. A new file is left empty and is closed when the QFile goes out of scope.
    if (!QFileInfo::exists(local)) {
        QFile file(local);
        if (!file.open(QIODevice::WriteOnly)) {
            const QString text = QStringLiteral("CreateLogPath: ") + path + QStringLiteral(": ") + file.errorString();
            InteractiveBox(text, platform::ui::msg::Critical, FormCaption());
            WriteHistory(text, true, ErrorColor);
            return {};
        }
    }
    return path;
}

// Returns the first process whose executable has exactly this name, or -1. exePath may be null;
// otherwise it is cleared first, so it stays empty when nothing is found. Unlike FindOwnViewer,
// this looks at no control file.
qint64 FindProcessId(const QString& exeName, QString* exePath)
{
    if (exePath)
        exePath->clear();
    const QList<qint64> pids = platform::process::processIds();
    for (qsizetype i = 0; i < pids.size() && i < MaxProcesses; ++i) {
        const std::optional<QStringList> modules = platform::process::modules(pids.at(i));
        if (!modules || modules->isEmpty())
            continue;
        if (platform::process::windowsName(modules->first()) == exeName) {
            if (exePath)
                *exePath = WindowsPath(modules->first());
            return pids.at(i);
        }
    }
    return -1;
}

// Hands a log to a viewer that is already running, or starts one, by appending the path to that
// viewer's control file. The hourglass is set first, so every way out has to restore the pointer.
void ShowLog(const QString& logPath)
{
    setPointer(platform::ui::MousePointer::Hourglass);
    const QString pellicor = PellicorPath();
    QString exe;
    qint64 pid = FindOwnViewer(&exe);
    if (pid < 0) {
        const QString local = localForm(pellicor);
        if (local.isEmpty() || !QFileInfo::exists(local)) {
            InteractiveBox(QStringLiteral("Can't find: ") + pellicor +
                                         QStringLiteral("\r\n\r\nLog Monitoring will be disabled."),
                                     platform::ui::msg::Exclamation, FormCaption());
            WriteHistory(QStringLiteral("\r\nCan't find: ") + pellicor +
                             QStringLiteral("\r\nLog Monitoring will be disabled."),
                         true, ErrorColor);
            disableLogMonitoring();
            setPointer(platform::ui::MousePointer::Default);
            return;
        }
        platform::process::Request request;
        request.kind = platform::process::Kind::Program;
        request.program = local;
        const platform::process::Started started = platform::process::start(request);
        if (!started.ok) {
            const QString text = QStringLiteral("Can't start: ") + pellicor +
                                 QStringLiteral("\r\n\r\nLog Monitoring will be disabled.");
            InteractiveBox(text, platform::ui::msg::Exclamation, FormCaption());
            WriteHistory(QStringLiteral("\r\n") + text, true, ErrorColor);
            disableLogMonitoring();
            setPointer(platform::ui::MousePointer::Default);
            return;
        }
        // The process just started is the one to hand the file to.
        pid = started.pid;
        exe = pellicor;
    }

    const QString controlName = QString::number(pid) + QStringLiteral(".control");
    const QString control = controlFile(pid);
    platform::FileChangeWaiter waiter(dataFolder(), controlName);
    const WaitTimings& timings = state().Timings;
    // The control file is looked for before the first pause, so a viewer that is already running
    // gets its path without delay. The loop ends only through its two breaks.
    for (int pause = 0;;) {
        if (QFileInfo::exists(control)) {
            WriteHistory(QStringLiteral("\r\nFound Pellicor: \r\n") + exe + QStringLiteral("\r\nRunning with PID: ") +
                             QString::number(pid),
                         false, OutputColor);
            // Each path ends with CR LF, so that paths handed over between
            // two reads of the viewer stay apart.
            const QByteArray line = (logPath + QStringLiteral("\r\n")).toUtf8();
            // Append keeps paths that are already in the file. The flush pushes Qt's buffer out,
            // so that a failed write is noticed here and not lost when the file closes.
            QFile file(control);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() ||
                !file.flush())
                WriteHistory(QStringLiteral("ShowLog: ") + file.errorString(), true, ErrorColor);
            // The loop ends after one attempt, even when the write failed; that failure goes to
            // the history without a box.
            break;
        }
        // With ControlFileChecks at 3, pause reaches 1, 2 and 3 with a wait after each, and 4
        // gives up: four looks at the file and three waits.
        if (++pause > timings.ControlFileChecks) {
            const QString text = QStringLiteral("Can't access Pellicor Control:   '") + controlName +
                                 QStringLiteral("'    in:\r\n") + WindowsPath(dataFolder());
            WriteHistory(QStringLiteral("\r\n") + text, true, ErrorColor);
            InteractiveBox(text, platform::ui::msg::Critical, FormCaption());
            break;
        }
        // The window repaints and takes its events while Pellicor starts.
        platform::ui::WaitWithEvents(timings.ControlFilePauseMs, timings.SliceMs,
                                     [&waiter](int ms) { return waiter.wait(ms); });
    }
    setPointer(platform::ui::MousePointer::Default);
}

// Works apart from ShowLog: the chosen file travels as a command-line argument to a newly started
// process, with no search for a running viewer and no control file. A failure here leaves the log
// option as it is.
void mnuMonitor_Click()
{
    MainForm* form = mainForm();
    if (!form)
        return;
    const QString pellicor = PellicorPath();
    const QString local = localForm(pellicor);
    if (local.isEmpty() || !QFileInfo::exists(local)) {
        const QString text = QStringLiteral("Can't find ") + pellicor + QStringLiteral("\r\nPlease Re-install Quorvane.");
        platform::ui::msgBox(text, platform::ui::msg::Critical, FormCaption(), form->formWidget());
        WriteHistory(text, true, ErrorColor);
        return;
    }
    platform::ui::CommonDialog& dialog = form->commonDialog();
    dialog.DialogTitle = QStringLiteral("Select a file to monitor: ");
    dialog.Filter = QStringLiteral("All Files (*.*)|*.*|Log (*.log)|*.log|Dat (*.dat)|*.dat");
    dialog.FilterIndex = 1;
    dialog.Flags = platform::ui::CommonDialog::ReadOnly;
    // Cancelling the dialog, or leaving the name empty, ends the command without a message.
    if (!dialog.ShowOpen() || dialog.FileName.isEmpty())
        return;
    const QString chosen = dialog.FileName;
    const QString chosenLocal = localForm(chosen);
    // The local form serves only for the existence test; the viewer receives the path as the
    // dialog gave it.
    if (!chosenLocal.isEmpty() && QFileInfo::exists(chosenLocal)) {
        platform::process::Request request;
        request.kind = platform::process::Kind::Program;
        request.program = local;
        request.arguments = {chosen};
        const platform::process::Started started = platform::process::start(request);
        if (!started.ok) {
            const QString text = QStringLiteral("Can't start: ") + pellicor + QStringLiteral("\r\n") + started.error;
            platform::ui::msgBox(text, platform::ui::msg::Critical, FormCaption(), form->formWidget());
            WriteHistory(text, true, ErrorColor);
        }
    } else {
        platform::ui::msgBox(chosen + QStringLiteral("\r\nDoes not exist."), platform::ui::msg::Critical, FormCaption(),
                             form->formWidget());
    }
}

}  // namespace modQuorvane
