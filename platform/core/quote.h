#pragma once

#include <QString>

// Outside text quoted in a message box or a log entry.
namespace platform::text {

// The most characters of one line that a quote shows.
inline constexpr qsizetype QuoteLimit = 512;

// A line as a report quotes it: whole when it holds at most `limit`
// characters; else its first `limit` characters (never half of a surrogate
// pair), an ellipsis and how long the line is, so that a line read from a
// large file opened by mistake can't give a box that takes minutes to lay out.
QString quoteLine(const QString& line, qsizetype limit = QuoteLimit);

}  // namespace platform::text
