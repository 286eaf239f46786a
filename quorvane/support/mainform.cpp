/*
 * Holds the one window pointer, without owning or deleting it.
 */
#include "quorvane/support/mainform.h"

namespace modQuorvane {

namespace {
MainForm* form = nullptr;
}

MainForm* mainForm()
{
    return form;
}

void setMainForm(MainForm* f)
{
    form = f;
}

}  // namespace modQuorvane
