#pragma once

#include <QString>

// Numbers and flags typed by the user or read from a file, converted as the
// viewer's commands and its configuration file convert them.
namespace pellicor::viewer::valuetext {

// The numbers of the conversion failures.
inline constexpr int Overflow = 6;
inline constexpr int TypeMismatch = 13;
inline constexpr int InvalidPropertyValue = 380;

struct Converted {
    qint64 value = 0;
    int error = 0;        // 0, or one of the numbers above
    QString description;  // why the text was refused
    bool ok() const { return error == 0; }
};

// A whole number from a text: blanks around it are allowed, a fraction is
// rounded to the nearest whole number (a half to the even one). Refused: a
// text that is not a number (TypeMismatch), a number beyond the 32-bit range
// (Overflow), a number outside min..max (InvalidPropertyValue).
Converted wholeNumber(const QString& text, qint64 min, qint64 max);

// A number with a fraction (a position, a size); refused as wholeNumber()
// refuses. Its value is given in *number.
Converted realNumber(const QString& text, double min, double max, double* number);

// A flag: "True" or "False" in any letter case, or a number (not 0 is true).
Converted flag(const QString& text);

}  // namespace pellicor::viewer::valuetext
