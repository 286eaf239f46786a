#pragma once

#include <Qt>

#include "quorvane/support/images.h"

// What the copy plan's handlers share.
//
// What an item of the copy-paths tree is, told by its image as the highlight,
// the popup and the editing commands tell it: a source shows the handled-file
// image or a file-type image (above the built-in images), a destination
// folder one of the two folder images, a destination node the selected-node
// image. Items showing the failure or busy image of a copy run are none of them.
namespace copyplan {

inline bool isSourceImage(int image)
{
    return image == modQuorvane::images::HandledFile || image > modQuorvane::images::CopyPlanRootExpanded;
}

inline bool isFolderImage(int image)
{
    return image == modQuorvane::images::Folder || image == modQuorvane::images::FolderExpanded;
}

inline bool isNodeImage(int image)
{
    return image == modQuorvane::images::SelectedNode;
}

// The Shift argument of a mouse or key event: 1 Shift, 2 Ctrl, 4 Alt, added up.
inline int shiftState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) + (modifiers & Qt::ControlModifier ? 2 : 0) +
           (modifiers & Qt::AltModifier ? 4 : 0);
}

}  // namespace copyplan
