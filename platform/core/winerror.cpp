/*
 * Turns POSIX failures into Windows error codes, and codes into message texts. An errno goes
 * through fromErrno to a code, which callers hand on as their result, and text looks a code up in
 * kMessages for its wording. The two share only constant data, so they can be called in any order.
 * Several errno values fall on one code, so the errno can't be told back from it.
 */
#include "platform/core/winerror.h"

#include <cerrno>

namespace platform::winerror {

namespace {

// One row of the table: text points at a string literal, which lives as long as the program. It is
// read as Latin-1, so characters outside that set can't be used.
struct Message {
    int code;
    const char* text;
};

// The system's wording of the codes the programs meet.
constexpr Message kMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file: too many open files."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {15, "The system cannot find the drive specified."},
    {16, "The directory cannot be removed."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {51, "Windows cannot find the network path. Verify that the network path is correct and the destination "
         "computer is not busy or turned off. If Windows still cannot find the network path, contact your "
         "network administrator."},
    {53, "The network path was not found."},
    {54, "The network is busy."},
    {58, "The specified server cannot perform the requested operation."},
    {59, "An unexpected network error occurred."},
    {64, "The specified network name is no longer available."},
    {65, "Network access is denied."},
    {66, "The network resource type is not correct."},
    {67, "The network name cannot be found."},
    {80, "The file exists."},
    {82, "The directory or file cannot be created."},
    {86, "The specified network password is not correct."},
    {87, "The parameter is incorrect."},
    {112, "There is not enough space on the disk."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {223, "The file size exceeds the limit allowed and cannot be saved."},
    {234, "More data is available."},
    {267, "The directory name is invalid."},
    {1203, "The network path was either typed incorrectly, does not exist, or the network provider is not "
           "currently available. Please try retyping the path or contact your network administrator."},
    {1219, "Multiple connections to a server or shared resource by the same user, using more than one user "
           "name, are not allowed. Disconnect all previous connections to the server or shared resource and "
           "try again."},
    {1222, "The network is not present or not started."},
    {1231, "The network location cannot be reached. For information about network troubleshooting, see "
           "Windows Help."},
    {1326, "The user name or password is incorrect."},
    {1332, "No mapping between account names and security IDs was done."},
    {1722, "The RPC server is unavailable."},
    {2250, "This network connection does not exist."},
    {6118, "The list of servers for this workgroup is not currently available"},
};

}  // namespace

QString text(int code)
{
    for (const Message& message : kMessages)
        if (message.code == code)
            return QString::fromLatin1(message.text);
    // A code without a row still gives a text: 7 becomes "Error 7.".
    return QStringLiteral("Error %1.").arg(code);
}

// Only 0 gives Success. Callers such as NodeLock's take hand the result on as non-zero for
// failure, so a new case must not map a real errno to 0.
int fromErrno(int errnoValue)
{
    switch (errnoValue) {
    case 0: return Success;
    // ENOENT doesn't tell a missing file from a missing folder on the way to it, so both give 2; 3
    // comes only from ENOTDIR.
    case ENOENT: return FileNotFound;
    case ENOTDIR: return PathNotFound;
    // A read-only file system (EROFS) gives 5 here too, not the table's 19.
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return AccessDenied;
    case EEXIST: return AlreadyExists;
    case ENOSPC:
    case EDQUOT: return DiskFull;
    case EFBIG: return FileTooLarge;
    case ENOTEMPTY: return DirNotEmpty;
    case EBUSY:
    case ETXTBSY: return SharingViolation;
    case ENAMETOOLONG: return FilenameTooLong;
    case EINVAL: return InvalidParameter;
    case EMFILE:
    case ENFILE: return TooManyOpenFiles;
    // EIO, for example, ends here as 31. A caller that needs a more exact code must test the errno
    // first, as NodeLock does with EWOULDBLOCK.
    default: return GenFailure;
    }
}

}  // namespace platform::winerror
