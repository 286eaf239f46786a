#pragma once

#include <QString>
#include <cstdint>

#include "quorvane/support/historycolors.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/state.h"

class QWidget;

namespace platform::ui {
class BalloonTip;
}

// The support procedures of Quorvane: the shell pipe, the history writer,
// identity and the connection check, network browsing, command-line helpers,
// menu colours and tooltips, the Logs folder and the hand-over to Pellicor.
namespace modQuorvane {

// The program's title, as the window caption and the boxes show it.
QString ProgramTitle();

// ---- Shell pipe -------------------------------------------------------------
// The two work files of this instance, in the root of drive C: and named
// after its process id ("C:\\ShellCommand.<pid>.bat", "C:\\PIPE.<pid>.TXT"),
// so that two instances of one user never read each other's output.
QString ShellBatchFile();
QString ShellOutputFile();
// The word the batch's last line begins with; the line goes on with a number
// drawn for each run, so that no command's text can end the output.
inline constexpr const char* ShellEndMarker = "QUORVANE";

// Deletes the work files, writes the batch file for the command line and
// starts it hidden; does not wait.
void StartShellCommand(const QString& commandLine);
// Runs a command through the pipe; the whole output file, the batch's marker
// line last, the time-out text after 32 pauses, or an empty text on failure.
QString ShellOutput(const QString& commandLine);
// Runs a console command and returns its whole output, without the batch's
// marker line; an empty text when it timed out or failed.
QString ShellPipe(const QString& commandLine);
// Deletes this instance's two work files (shutdown).
void DeleteShellWorkFiles();

// ---- History writer ---------------------------------------------------------
// Appends one time-stamped entry to the history log.
void WriteHistory(const QString& text, bool bold, std::uint32_t color);
// The time stamp of an entry: "mmm d yyyy hh:mm:ss AMPM  ".
QString HistoryTimeStamp();
// Appends one entry per text, as WriteHistory does for each, in one change
// of the log (laid out once, not once per entry).
void WriteHistoryLines(const QStringList& texts, bool bold, std::uint32_t color);

// ---- Identity, connection check, network error table ------------------------
QString GetWindowsUserName();
QString GetLocalComputerName();
bool CheckNetConnection(const QString& node = {});
bool InitWNetErrors();

// ---- Network browsing -------------------------------------------------------
void GetNetDomains();
void GetNetNeighborhood();
// The batch line that lists the nodes of a domain: the name as one literal argument.
QString NodeListingCommand(const QString& domain);
// True when the text is a node name: "\\" then letters, digits, "-", "." and
// "_", not beginning with "-" (a command would take it as an option).
bool IsValidNodeName(const QString& name);

// ---- Command-line helpers ---------------------------------------------------
// The shell's operation on a file or folder: its result (above 32 when the
// program that shows it started), and for a failure why (when asked).
int CallShellExecute(const QString& operation, const QString& path, QString* reason = nullptr);
QString MakeDosPath(const QString& path);

// ---- Menu colours and balloon tooltips --------------------------------------
std::uint32_t TranslateOleColor(std::uint32_t color);
bool SetMenuBackColor(QWidget* window, std::uint32_t color, bool allSubmenus);
bool SetSysMenuBackColor(QWidget* window, std::uint32_t color);
platform::ui::BalloonTip* CreateTooltipWindow(QWidget* parent, bool balloon, bool alwaysTip);
void ActivateTooltip(platform::ui::BalloonTip* tip);
void AddTooltipTool(platform::ui::BalloonTip* tip, QWidget* tool, const QString& text);
void UpdateTooltipText(platform::ui::BalloonTip* tip, QWidget* tool, const QString& text);
void SetTooltipBackColor(platform::ui::BalloonTip* tip, std::uint32_t color);
void SetTooltipTextColor(platform::ui::BalloonTip* tip, std::uint32_t color);
void SetTooltipMaxWidth(platform::ui::BalloonTip* tip, int width);
void SetTooltipTitle(platform::ui::BalloonTip* tip, const QString& title, int icon);

// ---- Logs folder and hand-over to the log viewer ----------------------------
QString CreateLogPath(const QString& fileName);
// The path a file of the Logs folder has, whether or not it can be made.
QString LogFilePath(const QString& fileName);
void ShowLog(const QString& logPath);
qint64 FindProcessId(const QString& exeName, QString* exePath = nullptr);
// Tools > Pellicor: starts Pellicor on a file the user picks.
void mnuMonitor_Click();
// The Windows path of Pellicor's executable beside Quorvane's.
QString PellicorPath();

}  // namespace modQuorvane
