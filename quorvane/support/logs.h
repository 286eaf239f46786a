#pragma once

#include <QString>

// The Logs folder and the hand-over of logs to the log viewer.
namespace modQuorvane {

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
