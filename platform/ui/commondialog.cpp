/*
 * Turns the control's public fields into a DialogRequest, runs the matching dialog function and
 * stores an accepted choice back in the field it started from. The fields persist between calls,
 * so one dialog's result is the next one's starting value.
 */
#include "platform/ui/commondialog.h"

#include <QWidget>

#include "platform/ui/dialogs.h"

namespace platform::ui {

CommonDialog::CommonDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

namespace {
// Flags is shared by all dialog kinds and passed on unfiltered, so a caller has to set it afresh
// before each kind of dialog.
DialogRequest fileRequest(const CommonDialog& dialog, DialogRequest::Kind kind)
{
    DialogRequest request;
    request.kind = kind;
    request.title = dialog.DialogTitle;
    request.filter = dialog.Filter;
    request.filterIndex = dialog.FilterIndex;
    request.flags = dialog.Flags;
    request.fileName = dialog.FileName;
    return request;
}
}  // namespace

bool CommonDialog::ShowOpen()
{
    const auto chosen = openFileDialog(fileRequest(*this, DialogRequest::Kind::OpenFile), owner_);
    if (!chosen)
        return false;
    // Only the name comes back; FilterIndex and Flags stay as the caller set them.
    FileName = *chosen;
    return true;
}

bool CommonDialog::ShowSave()
{
    const auto chosen = saveFileDialog(fileRequest(*this, DialogRequest::Kind::SaveFile), owner_);
    if (!chosen)
        return false;
    // ShowOpen uses the same field, so a file just opened is the name offered for saving.
    FileName = *chosen;
    return true;
}

bool CommonDialog::ShowColor()
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::Color;
    request.title = DialogTitle;
    request.flags = Flags;
    request.color = Color;
    const auto chosen = colorDialog(request, owner_);
    if (!chosen)
        return false;
    Color = *chosen;
    return true;
}

bool CommonDialog::ShowFont()
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::Font;
    request.title = DialogTitle;
    request.flags = Flags;
    request.font = Font;
    const auto chosen = fontDialog(request, owner_);
    if (!chosen)
        return false;
    Font = *chosen;
    return true;
}

}  // namespace platform::ui
