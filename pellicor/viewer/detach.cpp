// Detach and Spawn: a tail window of the frame moved or copied into a
// free-standing window.
#include <QMenuBar>
#include <QTimer>

#include "pellicor/viewer/frmtarvik.h"
#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/modtarvik.h"
#include "pellicor/viewer/sditarvik.h"
#include "pellicor/viewer/state.h"
#include "pellicor/viewer/tailpane.h"
#include "platform/ui/logview.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"

using pellicor::viewer::TailPane;

namespace {
// The new window stands this far left of the frame, level with its top.
constexpr int DetachOffsetTwips = 500;
}  // namespace

void frmTarvik::mnuSpawn_Click()
{
    bSpawn = true;
    mnuDetach_Click();
}

void frmTarvik::mnuDetach_Click()
{
    TailPane* from = pane_;
    from->Poller->stop();

    auto* window = new SDITarvik(from->strFileName());
    TailPane* to = window->pane();
    window->setWindowTitle(windowTitle());
    window->Form_Load();

    if (MDITarvik* frame = modTarvik::state().frame) {
        const QRect frameRect = frame->frameGeometry();
        window->move(frameRect.left() - platform::ui::toPixelsX(DetachOffsetTwips), frameRect.top());
    }
    window->resize(size());

    // The filters without what they found; the view's colours and format; the interval.
    for (const pellicor::filters::FilterRow& row : from->filterRows().rows())
        to->filterRows().append(row.savedPart());
    to->lstLog->setBackColor(from->lstLog->backColor());
    to->mSelColor = from->mSelColor;
    to->mSelFontName = from->mSelFontName;
    to->mSelFontSize = from->mSelFontSize;
    to->mSelBold = from->mSelBold;
    to->mSelItalic = from->mSelItalic;
    to->setOwnPollInterval(from->pollInterval());

    QPointer<frmTarvik> self(this);
    window->show();
    window->SDIMain();
    if (!self)
        return;  // closed while the new window loaded
    if (!bSpawn) {
        close();
        return;
    }
    from->restartPoller();
    bSpawn = false;
    if (MDITarvik* frame = modTarvik::state().frame) {
        const std::uint32_t color = platform::ui::toWinColor(from->lstLog->backColor());
        modTarvik::SetMenuBackColor(frame->menuBar(), color, true);
        modTarvik::SetSysMenuBackColor(frame, color);
    }
}
