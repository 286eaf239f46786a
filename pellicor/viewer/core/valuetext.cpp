/*
 * Converts text to numbers and flags: number() parses what is not literally True or False, and the
 * callers then apply their own ranges. A refusal comes back as an error number with a message that
 * quotes the text.
 */
#include "pellicor/viewer/core/valuetext.h"

#include <cmath>
#include <limits>

#include "platform/core/quote.h"

namespace pellicor::viewer::valuetext {

namespace {

constexpr double Lowest32 = std::numeric_limits<qint32>::min();
constexpr double Highest32 = std::numeric_limits<qint32>::max();

Converted refused(int error, const QString& description)
{
    Converted result;
    result.error = error;
    result.description = description;
    return result;
}

// The value as a failure quotes it: a long one only in part.
QString quoted(const QString& text)
{
    return QLatin1Char('"') + platform::text::quoteLine(text) + QLatin1Char('"');
}

// The number a text holds, or the failure.
Converted number(const QString& text, double* value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(*value))
        return refused(TypeMismatch, QStringLiteral("Type mismatch: %1 is not a number").arg(quoted(text)));
    return {};
}

QString rangeText(double min, double max)
{
    // Twelve digits keep a 32-bit bound such as 2147483647 out of exponent form.
    return QStringLiteral("%1 to %2").arg(min, 0, 'g', 12).arg(max, 0, 'g', 12);
}

}  // namespace

Converted wholeNumber(const QString& text, qint64 min, qint64 max)
{
    double value = 0;
    Converted result = number(text, &value);
    if (!result.ok())
        return result;
    const double rounded = std::nearbyint(value);  // the default rounding: a half to the even number
    // The 32-bit test comes first, so 3000000000 is an Overflow whatever min and max are. Both
    // tests see the rounded value: with a max of 100, 100.4 passes as 100 and 100.6 is refused.
    if (rounded < Lowest32 || rounded > Highest32)
        return refused(Overflow, QStringLiteral("Overflow: %1 is beyond the range of a 32-bit number").arg(quoted(text)));
    if (rounded < double(min) || rounded > double(max))
        return refused(InvalidPropertyValue, QStringLiteral("Invalid property value: %1 is outside %2")
                                                 .arg(quoted(text), rangeText(double(min), double(max))));
    result.value = static_cast<qint64>(rounded);
    return result;
}

Converted realNumber(const QString& text, double min, double max, double* value)
{
    // *value is written even when the text is refused, so it counts only if ok() is true;
    // result.value stays 0.
    Converted result = number(text, value);
    if (!result.ok())
        return result;
    if (*value < min || *value > max)
        return refused(InvalidPropertyValue,
                       QStringLiteral("Invalid property value: %1 is outside %2").arg(quoted(text), rangeText(min, max)));
    return result;
}

Converted flag(const QString& text)
{
    const QString word = text.trimmed();
    Converted result;
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        result.value = 1;
        return result;
    }
    // A fresh result already holds 0 and no error, which is False.
    if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return result;
    double value = 0;
    result = number(text, &value);
    if (!result.ok())
        return refused(TypeMismatch, QStringLiteral("Type mismatch: %1 is neither True nor False").arg(quoted(text)));
    // Nothing is rounded here, so 0.4 is true.
    result.value = value != 0 ? 1 : 0;
    return result;
}

}  // namespace pellicor::viewer::valuetext
