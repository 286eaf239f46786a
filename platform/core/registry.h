#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The registry, read-only: its keys and values come from the registry export
// file that the setting QUORVANE_REGISTRY names (the .reg form the registry
// editor writes: "REGEDIT4" or "Windows Registry Editor Version 5.00", then
// "[ROOT\key]" sections with "name"="text", "name"=dword:0000000a,
// "name"=hex:41,42 and "name"=hex(N):... lines, @ for the default value,
// ";" comments and "\" continuation lines). Without the setting no key
// exists. Nothing here ever writes the file.
//
// Keys and value names compare without regard to case. A text value ("...")
// reads as the bytes of its text in the system code page (UTF-8) followed by
// one zero byte, as the ANSI query returns it; hex(N) values read as the
// bytes written.
namespace platform::registry {

// The predefined roots (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS; the file may also name them HKCR, HKCU,
// HKLM, HKU).
enum class Root { ClassesRoot, CurrentUser, LocalMachine, Users };

// Access rights of a key, with the values Windows gives them.
namespace access {
inline constexpr quint32 QueryValue = 0x0001;
inline constexpr quint32 SetValue = 0x0002;
inline constexpr quint32 CreateSubKey = 0x0004;
inline constexpr quint32 EnumerateSubKeys = 0x0008;
inline constexpr quint32 Notify = 0x0010;
inline constexpr quint32 CreateLink = 0x0020;
inline constexpr quint32 ReadControl = 0x20000;
// KEY_READ: query values, enumerate subkeys, be notified, read control.
inline constexpr quint32 Read = ReadControl | QueryValue | EnumerateSubKeys | Notify;
}  // namespace access

// Value types, with their Windows numbers.
namespace type {
inline constexpr quint32 None = 0;
inline constexpr quint32 String = 1;        // REG_SZ
inline constexpr quint32 ExpandString = 2;  // REG_EXPAND_SZ
inline constexpr quint32 Binary = 3;        // REG_BINARY
inline constexpr quint32 DWord = 4;         // REG_DWORD, four bytes, least significant first
inline constexpr quint32 MultiString = 7;   // REG_MULTI_SZ
}  // namespace type

struct Value {
    quint32 type = type::None;
    QByteArray data;
};

// An open key. Nothing is held open: the key is closed when it goes.
class Key {
public:
    // Opens a key below a root (the key's path with "\" between its names).
    // Returns a Windows error code: 0 when the key was opened; 2 (file not
    // found) when there is no such key; 5 (access denied) when the rights
    // asked for include any right beyond reading (the registry is read-only).
    // An export file that cannot be read counts as one without keys.
    static int open(Root root, const QString& subKey, quint32 desiredAccess, Key* key);

    // Reads a value (an empty name: the key's default value) into a buffer
    // of bufferSize bytes. Returns 0 with *type and *data set; 2 when the key
    // has no such value; 234 (more data) when the value is longer than the
    // buffer, with *type set and *data empty.
    int queryValue(const QString& name, quint32* type, QByteArray* data, qsizetype bufferSize) const;

private:
    QList<QPair<QString, Value>> values_;
};

// Reads a value as text into text: true when it was read. The key is opened
// for reading only; the value is read into a buffer of 1024 bytes, and one
// zero byte at its end is dropped. A text value (REG_SZ) gives its text; a
// REG_DWORD value its number in decimal digits; a value of any other type
// leaves text as it was. False, with text emptied, when the key or the value
// is missing or the value does not fit the buffer.
bool readText(Root root, const QString& keyName, const QString& valueName, QString& text);

}  // namespace platform::registry
