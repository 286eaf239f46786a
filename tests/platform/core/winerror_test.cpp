/*
 * Pins the two halves of the error translation: fromErrno turns an errno value into a Windows
 * code, and text turns such a code into the sentence shown for it. The halves are checked
 * separately, each against literal tables, so a failure tells which one changed.
 */
#include <cerrno>
#include <gtest/gtest.h>

#include "platform/core/winerror.h"

namespace winerror = platform::winerror;

TEST(WinError, TextsAreWordedAsTheSystemWordsThem)
{
    const struct {
        int code;
        // Compared whole, final period included: the text for 6118 ends without one, and adding it
        // would fail the test.
        const char* text;
    } cases[] = {
        {0, "The operation completed successfully."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        // No descriptor left: said as such, not as a failing device.
        {4, "The system cannot open the file: too many open files."},
        {5, "Access is denied."},
        {32, "The process cannot access the file because it is being used by another process."},
        {53, "The network path was not found."},
        {67, "The network name cannot be found."},
        {80, "The file exists."},
        {112, "There is not enough space on the disk."},
        {123, "The filename, directory name, or volume label syntax is incorrect."},
        {145, "The directory is not empty."},
        {183, "Cannot create a file when that file already exists."},
        {206, "The filename or extension is too long."},
        {1231, "The network location cannot be reached. For information about network troubleshooting, see "
               "Windows Help."},
        {6118, "The list of servers for this workgroup is not currently available"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(winerror::text(c.code), QString::fromLatin1(c.text)) << "code " << c.code;
}

// The fallback keeps the number's sign, so -7 gives "Error -7.", and ends with a period.
TEST(WinError, CodesWithoutATextAreNamedByNumber)
{
    EXPECT_EQ(winerror::text(99999), "Error 99999.");
    EXPECT_EQ(winerror::text(-7), "Error -7.");
}

TEST(WinError, ErrnoValuesMapToTheirWindowsCodes)
{
    // Several errno values share one code, so the mapping can't be reversed: ENOSPC and EDQUOT
    // both give 112. EEXIST gives 183, not 80, although both codes have a text.
    const struct {
        int errnoValue;
        int code;
    } cases[] = {
        {ENOENT, 2},   {ENOTDIR, 3},  {EACCES, 5},       {EPERM, 5},        {EROFS, 5},
        {EEXIST, 183}, {ENOSPC, 112}, {ENOTEMPTY, 145},  {EBUSY, 32},       {ETXTBSY, 32},
        {EINVAL, 87},  {EIO, 31},     {ENAMETOOLONG, 206}, {EXDEV, 31},     {ELOOP, 31},
        {EDQUOT, 112}, {EFBIG, 223},  {EISDIR, 5},       {EMFILE, 4},       {ENFILE, 4},
    };
    // EXPECT lets the remaining rows run after a mismatch; the errno printed tells which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(winerror::fromErrno(c.errnoValue), c.code) << "errno " << c.errnoValue;
}
