#pragma once

#include <QString>
#include <QStringList>

namespace pellicor::viewer {

// Pellicor's command line, read as arguments:
//   - help when a whole argument is HELP, /HELP, /? or ? (any letter case);
//   - "/POLL=mSecs" settings anywhere, several in one argument separated by
//     ";" (the last valid one counts); mSecs is 1 to 65535;
//   - the other arguments, joined by blanks and without double quotes, are
//     the path of a file to follow or of a configuration to load.
struct CommandLine {
    static constexpr int DefaultPollInterval = 750;
    static constexpr int MinPollInterval = 1;
    static constexpr int MaxPollInterval = 65535;

    bool help = false;
    int pollInterval = DefaultPollInterval;
    QStringList rejected;  // settings that are not a valid interval, as written
    QString path;
};

CommandLine parseCommandLine(const QStringList& arguments);

// True when a path names a configuration file: ".PCR" within its last five
// characters, in any letter case.
bool isConfigurationPath(const QString& path);

}  // namespace pellicor::viewer
