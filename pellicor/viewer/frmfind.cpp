/*
 * A small tool window that searches the log view of one tail pane. FindMain binds it to the pane
 * and must run before a search, since the stored text, the view and the status bar are all the
 * pane's. cmdFind_Click stores the text in the pane, searches on from the selection and then from
 * the top, and hands a hit to markHit. Form_Unload clears the pane's status panel and loaded flag,
 * once, whether the window is closed or just destroyed.
 */
#include "pellicor/viewer/frmfind.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "pellicor/viewer/tailpane.h"
#include "platform/ui/doevents.h"
#include "platform/ui/logview.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"

using pellicor::viewer::TailPane;

namespace {

constexpr int ClientWidthTwips = 7635;
constexpr int ClientHeightTwips = 1095;
constexpr std::uint32_t DesignBackColor = 0xE0E0E0;
constexpr std::uint32_t HitColor = 0xFF0000;  // pure blue
constexpr int CloseGapTwips = 1024;

QFont tahoma(double points)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

}  // namespace

frmFind::frmFind() : QWidget(nullptr, Qt::Tool)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find In Log"));
    platform::ui::setWidgetBackColor(this, platform::ui::fromWinColor(DesignBackColor));
    // The window is still hidden, so Qt holds its resize event back until it is shown; by then the
    // controls that Form_Resize moves exist.
    resize(platform::ui::toPixelsX(ClientWidthTwips), platform::ui::toPixelsY(ClientHeightTwips));

    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setFont(tahoma(7.5));
    platform::ui::setTwipsGeometry(txtFind, 2040, 120, 5412, 372);
    txtFind->installEventFilter(this);
    cmdFind = new QPushButton(QStringLiteral("&Find"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setFont(tahoma(7.5));
    platform::ui::setTwipsGeometry(cmdFind, 4200, 600, 1092, 372);
    Label1 = new QLabel(QStringLiteral("Enter text to find: "), this);
    Label1->setFont(tahoma(9));
    Label1->setAutoFillBackground(true);
    platform::ui::setTwipsGeometry(Label1, 120, 120, 1812, 252);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setFont(tahoma(7.5));
    platform::ui::setTwipsGeometry(cmdClose, 6360, 600, 1092, 372);
    setTabOrder(txtFind, cmdFind);
    setTabOrder(cmdFind, cmdClose);

    connect(cmdFind, &QPushButton::clicked, this, &frmFind::cmdFind_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmFind::cmdClose_Click);
}

frmFind::~frmFind()
{
    Form_Unload();
}

void frmFind::FindMain(TailPane* frmParent)
{
    FindParent = frmParent;
    txtFind->setText(frmParent->strFind);
    setWindowTitle(QStringLiteral("Find in ") + frmParent->caption());
    const QColor back = frmParent->lstLog->backColor();
    platform::ui::setWidgetBackColor(this, back);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::Window, back);
    palette.setColor(QPalette::WindowText, platform::ui::fromWinColor(frmParent->mSelColor));
    Label1->setPalette(palette);
    // DoEvents can deliver a close, and a closed dialog is deleted: the guarded pointer keeps
    // show() off a window that is gone.
    QPointer<frmFind> self(this);
    platform::ui::DoEvents();
    if (self)
        show();
}

void frmFind::cmdFind_Click()
{
    TailPane* parent = FindParent;
    if (!parent)
        return;
    parent->strFind = txtFind->text();
    platform::ui::LogView* view = parent->lstLog;
    // With a three-letter hit selected at 10, the search starts at 13; from 10 it would find the
    // same place again.
    const QString& what = parent->strFind;
    // A hit that is selected now is stepped over.
    qint64 hit = view->find(what, view->selStart() + what.size());
    // Written before the outcome is known: markHit overwrites it when either search finds the
    // text, so it stays only after two misses.
    parent->StatusBar1->setPanelText(2, QStringLiteral("Text Not Found."));
    if (hit < 0) {
        // Around to the top.
        view->setSelStart(0);
        hit = view->find(what, 0);
    }
    if (hit >= 0)
        markHit(hit);
}

// The hit is selected and marked for good; its line goes to panel 2.
void frmFind::markHit(qint64 position)
{
    // The caller has checked that the pane exists and that the position is not negative. Start and
    // length come first, because the colour and the styles go to the current selection.
    TailPane* parent = FindParent;
    platform::ui::LogView* view = parent->lstLog;
    view->setSelStart(position);
    view->setSelLength(parent->strFind.size());
    view->setSelColor(platform::ui::fromWinColor(HitColor));
    view->setSelBold(true);
    view->setSelItalic(true);
    parent->StatusBar1->setPanelText(2, QStringLiteral("Found at line: ") +
                                            QString::number(view->lineFromChar(position)));
}

void frmFind::cmdClose_Click()
{
    close();
}

void frmFind::Form_Resize()
{
    using namespace platform::ui;
    // At a width of 7635 twips the text box becomes 5344 wide, Find starts at 3817 and Close at
    // 3817 + 1092 + 1024 = 5933, give or take the rounding to pixels. Find is read back after its
    // move, as Close is placed from its right edge.
    const int width = toTwipsX(this->width());
    const TwipsRect text = twipsGeometry(txtFind);
    setTwipsSize(txtFind, int(0.7 * width), text.height);
    setTwipsLeft(cmdFind, width / 2);
    const TwipsRect find = twipsGeometry(cmdFind);
    setTwipsLeft(cmdClose, find.left + find.width + CloseGapTwips);
}

void frmFind::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

bool frmFind::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtFind && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter (and Ctrl+Enter) search; the box takes nothing of them.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cmdFind_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmFind::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmFind::Form_Unload()
{
    // A close runs this from closeEvent and again from the destructor. The second run must not
    // touch the pane, which may have a new find dialog by then.
    if (unloaded_)
        return;
    unloaded_ = true;
    if (TailPane* parent = FindParent) {
        parent->StatusBar1->setPanelText(2, QString());
        parent->FindFormLoaded = false;
    }
}
