// The copy-paths tree's popup menu, its shortcuts, and the commands of the
// popup that look at the plan without changing it: Expand All, Collapse All,
// Add Sources, Select All, Find and Open Source File.
#include <QAction>
#include <QGroupBox>
#include <QLocale>
#include <QMenu>

#include "platform/core/shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyplan/copyplanpanel.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/copyplan/core/shellerrors.h"
#include "quorvane/copyplan/shared.h"
#include "quorvane/support/history.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/state.h"

namespace images = modQuorvane::images;

using platform::ui::TreeView;

namespace {

// A right click shapes one shared menu to the item that was hit and to what is highlighted, then
// shows it. An item counts as highlighted when its font is bold, and both Selected counts are
// taken afresh from the tree each time the menu opens on an item below the root. Expanding,
// collapsing and selecting change only how the tree looks, while adding sources just prepares the
// window for drops and starts a file manager. A shell call that returns 32 or less has failed, and
// the user is told why.
const QString crlf = QStringLiteral("\r\n");

// The file name of a path: after its last "\", or the whole text.
QString fileName(const QString& path)
{
    // With no "\" lastIndexOf gives -1, so mid starts at 0 and returns the whole text. In
    // "C:\Data\a.txt" the last one is at 7, and mid(8) leaves "a.txt".
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

}  // namespace

// The menu keeps whatever the last click left in it, so visibility is set again for each click
// before it is shown. The root gets a short menu and an early return; other items go on to the
// counts and captions.
void copyplan::CopyPlanPanel::tvwCopyPath_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                                    const QPoint& position)
{
    modQuorvane::State& s = modQuorvane::state();
    if (s.TreeBusy || button != Qt::RightButton || shiftState(modifiers) != 0)
        return;
    QTreeWidgetItem* clicked = ui_.tvwCopyPath->itemAt(position);
    if (!clicked)
        return;
    const bool sources = plan_->sourceCount() > 0;
    const QPoint at = ui_.tvwCopyPath->viewport()->mapToGlobal(position);
    ui_.sepShowNodes->setVisible(CopyPathZoom);
    ui_.mnuShowNodes->setVisible(CopyPathZoom);
    ui_.mnuAddSource->setVisible(true);
    ui_.mnuClearSrc->setVisible(sources);
    ui_.mnuSelectAllFiles->setVisible(sources);
    ui_.mnuFindSource->setVisible(sources);
    ui_.sepX1->setVisible(sources);
    // Hidden first, so that the root's early return leaves it hidden; for other items the
    // highlighted folders decide further down.
    ui_.mnuChgDest->setVisible(false);

    if (ui_.tvwCopyPath->index(clicked) == 1) {
        // On the root: nothing is selected or counted.
        for (QAction* item : {ui_.sepSrcRightClk, ui_.mnuDeleteSources, ui_.mnuOpenSource, ui_.sepDelSrc,
                              ui_.mnuCopyNode, ui_.mnuPasteNode})
            item->setVisible(false);
        ui_.sepCopyPaste->setVisible(sources);
        ui_.mnuExpand->setVisible(sources);
        ui_.mnuCollaspe->setVisible(sources);
        ui_.mnuSrcRightClick->exec(at);
        return;
    }

    // mnuOpenSource_Click opens the current item, so the clicked one must become current before
    // the menu runs.
    ui_.tvwCopyPath->setCurrentItem(clicked);
    ui_.sepSrcRightClk->setVisible(sources);
    ui_.sepDelSrc->setVisible(sources);
    for (QAction* item :
         {ui_.mnuDeleteSources, ui_.mnuOpenSource, ui_.mnuCopyNode, ui_.sepCopyPaste, ui_.mnuExpand, ui_.mnuCollaspe})
        item->setVisible(true);
    const int image = ui_.tvwCopyPath->image(clicked);
    ui_.mnuCopyNode->setEnabled(isSourceImage(image) || (isFolderImage(image) && clicked->childCount() > 0));
    // This relies on the order of the image numbers: an item whose image is numbered
    // CopyPlanRootExpanded or higher is not offered Paste, so renumbering the images changes where
    // it appears.
    ui_.mnuPasteNode->setVisible(ClipboardFull && image < images::CopyPlanRootExpanded);

    // The highlighted sources and folders.
    SelectedSourceCount = 0;
    SelectedFolderCount = 0;
    QString highlightedSource;
    // highlightedSource ends up as the last source found. It is used only when exactly one is
    // highlighted, where the last is also the only one.
    for (QTreeWidgetItem* item : ui_.tvwCopyPath->nodesInIndexOrder()) {
        if (!TreeView::bold(item))
            continue;
        const int shown = ui_.tvwCopyPath->image(item);
        if (isFolderImage(shown)) {
            ++SelectedFolderCount;
        } else if (isSourceImage(shown)) {
            ++SelectedSourceCount;
            highlightedSource = item->text(0);
        }
    }

    // The captions name exactly what Delete Sources at once removes.
    const qint64 ssc = SelectedSourceCount;
    const qint64 sfc = SelectedFolderCount;
    const QString folders = QString::number(sfc) + QStringLiteral(" Destination Folders");
    const QString andFolders = sfc > 0 ? QStringLiteral(" and ") + folders : QString();
    const bool clickedSource = isSourceImage(image);
    // Open is offered only while one file can be meant: it stays hidden with two sources
    // highlighted, or with folders alone highlighted.
    ui_.mnuOpenSource->setVisible(clickedSource && (ssc == 1 || (ssc == 0 && sfc == 0)));
    ui_.mnuOpenSource->setText(QStringLiteral("Open ") + fileName(clicked->text(0)));
    // Highlighted items take precedence over the clicked one, which is named only when nothing is
    // highlighted. Three sources and two folders give "Remove 3 Source Files and 2 Destination
    // Folders"; two folders alone give "Remove 2 Destination Folders".
    if (ssc >= 2) {
        ui_.mnuDeleteSources->setText(QStringLiteral("Remove ") + QString::number(ssc) +
                                      QStringLiteral(" Source Files") + andFolders);
    } else if (ssc == 1) {
        ui_.mnuDeleteSources->setText(QStringLiteral("Remove ") + fileName(highlightedSource) + andFolders);
    } else if (sfc >= 1) {
        ui_.mnuDeleteSources->setText(QStringLiteral("Remove ") + folders);
    } else if (clickedSource) {
        ui_.mnuDeleteSources->setText(QStringLiteral("Remove ") + fileName(clicked->text(0)));
    } else {
        ui_.mnuDeleteSources->setText(QStringLiteral("Remove ") + clicked->text(0));
    }
    // Once a source is highlighted, a single folder is not enough: 0 sources with 1 folder show
    // the item, 1 source with 1 folder hide it, 1 source with 2 folders show it again.
    const bool editShown = ssc == 0 ? sfc >= 1 : sfc >= 2;
    ui_.mnuChgDest->setVisible(editShown);
    if (editShown)
        ui_.mnuChgDest->setText(QStringLiteral("Edit ") + folders);

    ui_.mnuSrcRightClick->exec(at);
}

// The result reflects the shift state, not whether a command ran: with state 2 it is true for keys
// other than A and F too.
bool copyplan::CopyPlanPanel::tvwCopyPath_KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (shiftState(modifiers) != 2)
        return false;
    if (key == Qt::Key_A)
        mnuSelectAllFiles_Click();
    else if (key == Qt::Key_F)
        window_.findSource();
    return true;
}

void copyplan::CopyPlanPanel::mnuExpand_Click()
{
    // Lives until the method returns, so it covers both the events that DoEvents lets through and
    // the expanding itself.
    const modQuorvane::TreesBusy busy;
    platform::ui::DoEvents();
    ui_.tvwCopyPath->setExpandedFrom(2, true);
}

void copyplan::CopyPlanPanel::mnuCollaspe_Click()
{
    const modQuorvane::TreesBusy busy;
    platform::ui::DoEvents();
    // Starting at 2 passes over the root, whose index is 1, so the destination nodes stay in view.
    ui_.tvwCopyPath->setExpandedFrom(2, false);
}

void copyplan::CopyPlanPanel::mnuAddSource_Click()
{
    owner()->move(0, 0);
    txtLog->setVisible(true);
    window_.showHistory();
    // CopyPathZoom ends up true whichever way this starts. If it was false, the first toggle sets
    // it and the second test is skipped; if it was true, the first toggle clears it and the second
    // sets it again.
    if (window_.destFrameZoomed()) {
        window_.endDestFrameZoom();
        tvwCopyPath_DblClick();
    }
    if (!CopyPathZoom)
        tvwCopyPath_DblClick();
    form_.setStatusText(QStringLiteral("Drop Files or Folders from Explorer") + QChar(0x00A9) +
                        QStringLiteral(" onto the Source Files list."));
    // Lets the new layout and status text be painted before the file manager is started.
    platform::ui::DoEvents();
    QString reason;
    if (platform::shell::explorer(&reason) <= 32) {
        // The window stays laid out for drops from any file manager.
        modQuorvane::WriteHistory(QStringLiteral("mnuAddSource_Click: ") + reason, true, modQuorvane::ErrorColor);
        form_.setStatusText(QStringLiteral("No file manager: drop Files or Folders onto the Source Files list."));
    }
}

void copyplan::CopyPlanPanel::mnuSelectAllFiles_Click()
{
    form_.setStatusText(QStringLiteral("Selecting all nodes.."));
    form_.setFormMousePointer(platform::ui::MousePointer::Hourglass);
    SelectedSourceCount = 0;
    const QList<QTreeWidgetItem*> items = ui_.tvwCopyPath->nodesInIndexOrder();
    // Position 0 holds the root, so the walk starts at 1. Only sources are highlighted here;
    // folders keep the state they had.
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (isSourceImage(ui_.tvwCopyPath->image(items.at(i)))) {
            setHighlight(ui_.tvwCopyPath, items.at(i), true);
            ++SelectedSourceCount;
        }
    }
    form_.setStatusText(QLocale::system().toString(SelectedSourceCount) + QStringLiteral(" Source Files selected."));
    form_.setFormMousePointer(platform::ui::MousePointer::Default);
}

void copyplan::CopyPlanPanel::mnuOpenSource_Click()
{
    const QTreeWidgetItem* selected = ui_.tvwCopyPath->currentItem();
    if (!selected)
        return;
    // A source item carries the plan's full source path as its text, so no lookup in the plan is
    // needed.
    const QString path = selected->text(0);
    const int result = platform::shell::execute(QStringLiteral("open"), path);
    if (result > 32)
        return;
    platform::ui::msgBox(QStringLiteral("Can't open ") + path + crlf + crlf + copyplan::shellErrorText(result) + crlf,
                         platform::ui::msg::Critical, form_.formCaption(), owner());
}
