#pragma once

#include <QString>

// The settings of the platform layer, read from the environment each time
// they are asked for (tests point them at temporary folders).
//
//   QUORVANE_DRIVE_C    drive C:            default ~/.local/share/quorvane/drive_c (0700)
//   QUORVANE_NETWORK    the network folder  default ~/.local/share/quorvane/network,
//                                           created holding the local node only
//   QUORVANE_EVENTLOG   event log file      default none (syslog only)
//   QUORVANE_APPDATA    a program's data folder (Logs, control file, markers)
//                                           default ~/.local/share/quorvane;
//                                           the folder is created (0700) when missing
//   QUORVANE_OPENER     the shell's opener   default xdg-open
//   QUORVANE_EDITOR     the text editor (Notepad)  default the opener
//   QUORVANE_TERMINAL   the terminal emulator of console windows  default x-terminal-emulator
//   QUORVANE_RESOLV_CONF  the resolver's configuration  default /etc/resolv.conf
//   QUORVANE_DNS_PORT   the port of the name servers     default 53
//   QUORVANE_REGISTRY   a registry export file (.reg) the registry reads
//                       answer from                      default none (no keys)
//
// A variable that is set but empty counts as unset.
namespace platform::settings {

// Makes the folder and file settings given as relative paths absolute, in
// the environment itself, so that the processes the program starts (which
// run in other folders) find the same places. Each program calls it first.
void makePathsAbsolute();

// The folder that stands for drive C:. The folder, the default one or the
// one the environment names, is created (mode 0700) when it is missing; a
// folder that cannot be created shows when a file in it cannot be written.
QString driveC();

// The network folder. The default folder is created with the local node when
// it is missing.
QString networkFolder();

// The event log file, or an empty text when none is set.
QString eventLogFile();

// The folder of the running executable.
QString programFolder();

// The data folder of the running program: QUORVANE_APPDATA or the per-user
// data folder ~/.local/share/quorvane, created with mode 0700 when missing.
QString dataFolder();

// The folder of a program's per-user markers (files the user may delete):
// QUORVANE_APPDATA, or the per-user data folder ~/.local/share/quorvane.
QString markerFolder();

// The path of the console-command interpreter, wincmd, beside the running executable.
QString wincmdPath();

// The maker's web site (no trailing slash) and contact address.
// QUORVANE_MAKER_URL and QUORVANE_CONTACT override the defaults.
QString makerWebSite();
QString contactAddress();

// The help file: QUORVANE_HELPFILE, default "Quorvane.chm" in the program's folder.
QString helpFile();

// The program that opens files, folders and addresses for the shell
// (QUORVANE_OPENER, default "xdg-open").
QString opener();

// The user's text editor, which stands for Notepad (QUORVANE_EDITOR, default
// the opener, which opens a text file in the desktop's editor).
QString textEditor();

// The terminal emulator that shows a console window (QUORVANE_TERMINAL,
// default "x-terminal-emulator"); it runs the command given after "-e".
QString terminal();

// The resolver's configuration file, whose name servers nslookup and
// ipconfig use (QUORVANE_RESOLV_CONF, default /etc/resolv.conf), and the
// port they answer on (QUORVANE_DNS_PORT, default 53).
QString resolverConfiguration();
quint16 dnsPort();

// The registry export file (QUORVANE_REGISTRY, in the .reg form that the
// registry editor writes) whose keys and values the registry reads answer
// from; an empty text when none is set, and then no key exists.
QString registryFile();

}  // namespace platform::settings
