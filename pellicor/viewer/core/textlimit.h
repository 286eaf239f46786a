#pragma once

#include <QtGlobal>

namespace pellicor::viewer {

// The most text a tail window keeps: a hand-over loads at most this much of
// the end of its file, and a view drops its oldest whole lines to stay within
// it. PELLICOR_TEXT_LIMIT sets it in bytes; the default is 64 MiB.
qint64 viewTextLimit();

}  // namespace pellicor::viewer
