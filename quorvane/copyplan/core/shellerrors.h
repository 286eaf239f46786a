#pragma once

#include <QString>

namespace copyplan {

// What Open Source File says after "Can't open " and the path for a result
// of the shell's "open" of 32 or less (a failure): the shell's own text for
// the codes it documents, else the code itself.
QString shellErrorText(int code);

}  // namespace copyplan
