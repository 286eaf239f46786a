// The find dialog of the main window, in history mode and in source mode.
#include "quorvane/mainwindow/frmfind.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"
#include "quorvane/mainwindow/frmquorvane.h"

namespace {
// Sizes are in twips, 1440 to the inch. At 96 dots per inch a pixel is 15 twips, so 5535 by 1950
// comes to 369 by 130 pixels.
constexpr int ClientWidth = 5535;
constexpr int ClientHeight = 1950;
constexpr std::uint32_t HitColor = 0xFF0000;           // blue
constexpr std::uint32_t HighlightBackColor = 0x404000;
}  // namespace

// Builds the controls, connects them and ends with Form_Load, which needs the label and the text
// box to exist. The memory is held by reference, so it must outlive the dialog.
frmFind::frmFind(frmQuorvane* owner, Target target, FindMemory& memory)
    : QDialog(owner), owner_(owner), target_(target), memory_(memory)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find In History"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setFixedSize(platform::ui::toPixelsX(ClientWidth), platform::ui::toPixelsY(ClientHeight));

    Label1 = new QLabel(QStringLiteral("Enter any part of a filename:"), this);
    platform::ui::setTwipsGeometry(Label1, 120, 120, 3855, 255);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    platform::ui::setTwipsGeometry(txtFind, 120, 1440, 5175, 372);
    txtFind->installEventFilter(this);
    cmdFind = new QPushButton(QStringLiteral("&Find"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    // Neither button is an automatic default, so Enter is left to the event filter on the text
    // box.
    cmdFind->setAutoDefault(false);
    platform::ui::setTwipsGeometry(cmdFind, 4200, 120, 1092, 372);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    platform::ui::setTwipsGeometry(cmdClose, 4200, 600, 1092, 372);

    connect(cmdFind, &QPushButton::clicked, this, &frmFind::cmdFind_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmFind::cmdClose_Click);
    Form_Load();
}

void frmFind::Form_Load()
{
    // The dialog's top on the main window's, its right edge on the main window's.
    // The dialog's frame is taken to be as wide as the main window's.
    const QRect main = owner_->frameGeometry();
    // Example: a dialog 369 wide and a main window 1000 wide with a frame of 1016 give 369 + 1016
    // - 1000 = 385. With the main frame starting at 100, the dialog goes to 100 + 1016 - 385 =
    // 731, and both right edges meet at 1116.
    const int frameWidth = width() + main.width() - owner_->width();
    move(main.left() + main.width() - frameWidth, main.top());
    if (target_ == Target::Sources) {
        setWindowTitle(QStringLiteral("Find Source File In Copy Paths"));
        Label1->setText(QStringLiteral("Enter any part of a Source Filename: "));
    } else {
        setWindowTitle(QStringLiteral("Find Text In History"));
        Label1->setText(QStringLiteral("Enter text to find: "));
    }
    NextSourceIndex = 1;
    txtFind->setText(memory_.FindText);
}

bool frmFind::eventFilter(QObject* watched, QEvent* event)
{
    // Focus selects the remembered text, so typing replaces it. Other keys and events fall through
    // to the dialog's own filter.
    if (watched == txtFind) {
        if (event->type() == QEvent::FocusIn) {
            txtFind->selectAll();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter and Ctrl+Enter run Find instead of going into the text.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                cmdFind_Click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmFind::cmdClose_Click()
{
    close();
}

void frmFind::cmdFind_Click()
{
    // An empty text is contained in every item, so it must not reach the searches. Both searches
    // read the text from memory_, which is why it is stored first.
    if (txtFind->text().isEmpty())
        return;
    memory_.FindText = txtFind->text();
    if (target_ == Target::Sources)
        findSource();
    else
        findInHistory();
}

void frmFind::findInHistory()
{
    platform::ui::RichTextBox* log = owner_->txtLog;
    const QString& text = memory_.FindText;
    const int length = int(text.size());
    int& position = memory_.FindPosition;
    // The search starts one text length past the selection start: after a hit at 40 with 5
    // characters it goes on at 45, not on the same hit. The reference writes the result straight
    // into the dialog's memory.
    position = log->find(text, log->selStart() + length);
    if (position == -1) {
        // Wrap once to the top.
        log->setSelStart(1);
        position = log->find(text, log->selStart() + length);
        // Set before the wrapped search is judged; a hit replaces it with the line number further
        // down.
        owner_->setStatusText(QStringLiteral("Text Not Found."));
        if (position == -1) {
            log->setSelStart(1);
            return;
        }
    }
    log->setSelStart(position);
    log->setSelLength(length);
    log->setSelColor(platform::ui::fromWinColor(HitColor));
    log->setSelBold(true);
    log->setSelFontSize(12);
    owner_->setStatusText(QStringLiteral("Found at line: ") + QString::number(log->lineFromChar(position)));
}

// Goes through the tree's items by index, from 1 to nodeCount, beginning at NextSourceIndex, and
// stops at the first hit. Both texts are upper-cased, so case does not matter.
void frmFind::findSource()
{
    platform::ui::TreeView* tree = owner_->tvwCopyPath;
    const QString wanted = memory_.FindText.toUpper();
    const int count = tree->nodeCount();
    for (int index = NextSourceIndex; index <= count; ++index) {
        QTreeWidgetItem* item = tree->nodeAt(index);
        if (!item || !item->text(0).toUpper().contains(wanted))
            continue;
        memory_.FindPosition = index;
        // Bold marks an item as already highlighted. Checking it keeps a repeated hit from raising
        // the selected count twice.
        if (!platform::ui::TreeView::bold(item)) {
            platform::ui::TreeView::setBackColor(item, platform::ui::fromWinColor(HighlightBackColor));
            platform::ui::TreeView::setForeColor(item, Qt::white);
            platform::ui::TreeView::setBold(item, true);
            owner_->copyPlanPanel().setSelectedSourceCount(owner_->copyPlanPanel().selectedSourceCount() + 1);
        }
        // Of 12 items, a hit at 5 continues at 6 and a hit at 12 continues at 1.
        NextSourceIndex = index + 1 > count ? 1 : index + 1;
        memory_.SourceFound = true;
        // Every ancestor is opened, as an item inside a closed branch could not be scrolled into
        // view.
        for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
            parent->setExpanded(true);
        tree->scrollToItem(item);
        if (QTreeWidgetItem* parent = item->parent())
            owner_->setStatusText(QStringLiteral("Found in ") + platform::ui::TreeView::key(parent));
        platform::ui::DoEvents();
        return;
    }
    // Reached when no item from the starting index on matched. After an earlier hit this is just
    // the end of the pass, so no message is shown and the next Find begins again at 1.
    if (!memory_.SourceFound)
        owner_->setStatusText(QStringLiteral("Source File Not Found."));
    memory_.SourceFound = false;
    NextSourceIndex = 1;
}
