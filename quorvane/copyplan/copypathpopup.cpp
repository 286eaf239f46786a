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
#include "quorvane/copyplan/core/shellerrors.h"
#include "quorvane/copyplan/shared.h"
#include "quorvane/mainwindow/frmfind.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/history.h"
#include "quorvane/support/state.h"

using platform::ui::TreeView;
using namespace copypath;

namespace {

const QString crlf = QStringLiteral("\r\n");

// The file name of a path: after its last "\", or the whole text.
QString fileName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

}  // namespace

void frmQuorvane::tvwCopyPath_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                        const QPoint& position)
{
    modQuorvane::State& s = modQuorvane::state();
    if (s.TreeBusy || button != Qt::RightButton || shiftState(modifiers) != 0)
        return;
    QTreeWidgetItem* clicked = tvwCopyPath->itemAt(position);
    if (!clicked)
        return;
    const bool sources = s.SourceCount > 0;
    const QPoint at = tvwCopyPath->viewport()->mapToGlobal(position);
    sepShowNodes->setVisible(s.CopyPathZoom);
    mnuShowNodes->setVisible(s.CopyPathZoom);
    mnuAddSource->setVisible(true);
    mnuClearSrc->setVisible(sources);
    mnuSelectAllFiles->setVisible(sources);
    mnuFindSource->setVisible(sources);
    sepX1->setVisible(sources);
    mnuChgDest->setVisible(false);

    if (tvwCopyPath->index(clicked) == 1) {
        // On the root: nothing is selected or counted.
        for (QAction* item : {sepSrcRightClk, mnuDeleteSources, mnuOpenSource, sepDelSrc, mnuCopyNode, mnuPasteNode})
            item->setVisible(false);
        sepCopyPaste->setVisible(sources);
        mnuExpand->setVisible(sources);
        mnuCollaspe->setVisible(sources);
        mnuSrcRightClick->exec(at);
        return;
    }

    tvwCopyPath->setCurrentItem(clicked);
    sepSrcRightClk->setVisible(sources);
    sepDelSrc->setVisible(sources);
    for (QAction* item : {mnuDeleteSources, mnuOpenSource, mnuCopyNode, sepCopyPaste, mnuExpand, mnuCollaspe})
        item->setVisible(true);
    const int image = tvwCopyPath->image(clicked);
    mnuCopyNode->setEnabled(isSourceImage(image) || (isFolderImage(image) && clicked->childCount() > 0));
    mnuPasteNode->setVisible(s.ClipboardFull && image < images::CopyPlanRootExpanded);

    // The highlighted sources and folders.
    s.SelectedSourceCount = 0;
    s.SelectedFolderCount = 0;
    QString highlightedSource;
    for (QTreeWidgetItem* item : tvwCopyPath->nodesInIndexOrder()) {
        if (!TreeView::bold(item))
            continue;
        const int shown = tvwCopyPath->image(item);
        if (isFolderImage(shown)) {
            ++s.SelectedFolderCount;
        } else if (isSourceImage(shown)) {
            ++s.SelectedSourceCount;
            highlightedSource = item->text(0);
        }
    }

    // The captions name exactly what Delete Sources at once removes.
    const qint64 ssc = s.SelectedSourceCount;
    const qint64 sfc = s.SelectedFolderCount;
    const QString folders = QString::number(sfc) + QStringLiteral(" Destination Folders");
    const QString andFolders = sfc > 0 ? QStringLiteral(" and ") + folders : QString();
    const bool clickedSource = isSourceImage(image);
    mnuOpenSource->setVisible(clickedSource && (ssc == 1 || (ssc == 0 && sfc == 0)));
    mnuOpenSource->setText(QStringLiteral("Open ") + fileName(clicked->text(0)));
    if (ssc >= 2) {
        mnuDeleteSources->setText(QStringLiteral("Remove ") + QString::number(ssc) + QStringLiteral(" Source Files") +
                                  andFolders);
    } else if (ssc == 1) {
        mnuDeleteSources->setText(QStringLiteral("Remove ") + fileName(highlightedSource) + andFolders);
    } else if (sfc >= 1) {
        mnuDeleteSources->setText(QStringLiteral("Remove ") + folders);
    } else if (clickedSource) {
        mnuDeleteSources->setText(QStringLiteral("Remove ") + fileName(clicked->text(0)));
    } else {
        mnuDeleteSources->setText(QStringLiteral("Remove ") + clicked->text(0));
    }
    const bool editShown = ssc == 0 ? sfc >= 1 : sfc >= 2;
    mnuChgDest->setVisible(editShown);
    if (editShown)
        mnuChgDest->setText(QStringLiteral("Edit ") + folders);

    mnuSrcRightClick->exec(at);
}

bool frmQuorvane::tvwCopyPath_KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (shiftState(modifiers) != 2)
        return false;
    if (key == Qt::Key_A)
        mnuSelectAllFiles_Click();
    else if (key == Qt::Key_F)
        mnuFindSource_Click();
    return true;
}

void frmQuorvane::mnuExpand_Click()
{
    modQuorvane::State& s = modQuorvane::state();
    s.TreeBusy = true;
    platform::ui::DoEvents();
    tvwCopyPath->setExpandedFrom(2, true);
    s.TreeBusy = false;
}

void frmQuorvane::mnuCollaspe_Click()
{
    modQuorvane::State& s = modQuorvane::state();
    s.TreeBusy = true;
    platform::ui::DoEvents();
    tvwCopyPath->setExpandedFrom(2, false);
    s.TreeBusy = false;
}

void frmQuorvane::mnuAddSource_Click()
{
    modQuorvane::State& s = modQuorvane::state();
    move(0, 0);
    txtLog->setVisible(true);
    StatusBar1_PanelClick(1);
    if (s.DestFrameZoom) {
        DestFrame_DblClick();
        tvwCopyPath_DblClick();
    }
    if (!s.CopyPathZoom)
        tvwCopyPath_DblClick();
    setStatusText(QStringLiteral("Drop Files or Folders from Explorer") + QChar(0x00A9) +
                  QStringLiteral(" onto the Source Files list."));
    platform::ui::DoEvents();
    QString reason;
    if (platform::shell::explorer(&reason) <= 32) {
        // The window stays laid out for drops from any file manager.
        modQuorvane::WriteHistory(QStringLiteral("mnuAddSource_Click: ") + reason, true, modQuorvane::ErrorColor);
        setStatusText(QStringLiteral("Can't start the file manager: drop Files or Folders from any file manager") +
                      QStringLiteral(" onto the Source Files list."));
    }
}

void frmQuorvane::mnuSelectAllFiles_Click()
{
    modQuorvane::State& s = modQuorvane::state();
    setStatusText(QStringLiteral("Selecting all nodes.."));
    setFormMousePointer(platform::ui::MousePointer::Hourglass);
    s.SelectedSourceCount = 0;
    const QList<QTreeWidgetItem*> items = tvwCopyPath->nodesInIndexOrder();
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (isSourceImage(tvwCopyPath->image(items.at(i)))) {
            setHighlight(tvwCopyPath, items.at(i), true);
            ++s.SelectedSourceCount;
        }
    }
    setStatusText(QLocale::system().toString(s.SelectedSourceCount) + QStringLiteral(" Source Files selected."));
    setFormMousePointer(platform::ui::MousePointer::Default);
}

void frmQuorvane::mnuFindSource_Click()
{
    frmFind dialog(this, frmFind::Target::Sources);
    dialog.exec();
}

void frmQuorvane::mnuOpenSource_Click()
{
    const QTreeWidgetItem* selected = tvwCopyPath->currentItem();
    if (!selected)
        return;
    const QString path = selected->text(0);
    const int result = platform::shell::execute(QStringLiteral("open"), path);
    if (result > 32)
        return;
    platform::ui::msgBox(QStringLiteral("Can't open ") + path + crlf + crlf + copyplan::shellErrorText(result) + crlf,
                         platform::ui::msg::Critical, formCaption(), this);
}
