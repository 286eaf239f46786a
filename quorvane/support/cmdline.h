#pragma once

#include <QString>

// Command-line helpers.
namespace modQuorvane {

// The shell's operation on a file or folder: its result (above 32 when the
// program that shows it started), and for a failure why (when asked).
int CallShellExecute(const QString& operation, const QString& path, QString* reason = nullptr);
QString MakeDosPath(const QString& path);

}  // namespace modQuorvane
