#pragma once

#include <QString>

// Windows system error codes as the programs report them, and their texts.
namespace platform::winerror {

inline constexpr int Success = 0;
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;   // no descriptor left, for the process or the system
inline constexpr int AccessDenied = 5;
inline constexpr int NotEnoughMemory = 8;
inline constexpr int GenFailure = 31;        // a device is not functioning: any other failure
inline constexpr int SharingViolation = 32;
inline constexpr int NotSupported = 50;      // the request is not supported
inline constexpr int BadNetPath = 53;        // the network path was not found
inline constexpr int BadNetName = 67;        // the network name cannot be found
inline constexpr int InvalidParameter = 87;
inline constexpr int DiskFull = 112;
inline constexpr int InvalidName = 123;      // bad file name syntax
inline constexpr int DirNotEmpty = 145;
inline constexpr int AlreadyExists = 183;
inline constexpr int FilenameTooLong = 206;
inline constexpr int FileTooLarge = 223;     // beyond the size a file may have here
inline constexpr int MoreData = 234;          // a value does not fit the buffer given
inline constexpr int NetworkUnreachable = 1231;
inline constexpr int NoBrowserServers = 6118;  // the workgroup's server list is not available

// The system's message text of a code ("The system cannot find the path
// specified." for 3); "Error N." for a code without a text here.
QString text(int code);

// The Windows code that stands for a POSIX errno value.
int fromErrno(int errnoValue);

}  // namespace platform::winerror
