/*
 * Keeps a tree of items together with records of them: order_ and sequence_ give an item its
 * index, keys_ finds it by key, and waiting_ holds items with an image number above the list's
 * count. An item's own attributes are stored in its data roles and go where it goes. addNode fills
 * in an item, puts it in the tree and then records it, while forget takes a whole branch out of
 * the records. Image changes end in applyIcon, which chooses the icon from the item's numbers and
 * whether it is expanded.
 */
#include "platform/ui/treeview.h"

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QSet>
#include <algorithm>

#include "platform/ui/imagelist.h"

namespace platform::ui {

namespace {

// Data roles of column 0. A role that was not set reads as 0 or false, so an item starts with no
// expanded image and unsorted children.
enum Role {
    KeyRole = Qt::UserRole + 0x100,
    ImageRole,
    SelectedImageRole,
    ExpandedImageRole,
    TagRole,
    SortedRole,
};

// Shared by Node's operator< and the search in addNode, so that a full sort and a single insertion
// agree on the order.
bool textLess(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

// The items the tree makes: they sort by text without regard to case.
class Node : public QTreeWidgetItem {
public:
    Node() : QTreeWidgetItem(UserType + 1) {}
    bool operator<(const QTreeWidgetItem& other) const override { return textLess(text(0), other.text(0)); }
};

void collect(QTreeWidgetItem* item, QSet<const QTreeWidgetItem*>& into)
{
    into.insert(item);
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i), into);
}

}  // namespace

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);

    // Items leave the tree by removeNode, by clearNodes, or by QTreeWidget's
    // own calls (delete, takeChild, clear): each way forgets them here.
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                // The rows are still in the model at this signal, so their items and the children
                // below them can be read.
                for (int row = first; row <= last; ++row) {
                    if (QTreeWidgetItem* item = itemFromIndex(model()->index(row, 0, parent)))
                        forget(item);
                }
            });
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // icons_ stays, as it depends on the image list alone. nextSequence_ is not set back
        // either, so later items still get higher numbers.
        order_.clear();
        sequence_.clear();
        keys_.clear();
        waiting_.clear();
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (expandedImage(item) > 0)
            applyIcon(item);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (expandedImage(item) > 0)
            applyIcon(item);
    });
}

TreeView::~TreeView()
{
    // The model is destroyed after the members here and clears itself as it
    // goes: nothing here may listen to that.
    disconnect(model(), nullptr, this, nullptr);
}

void TreeView::setImageList(const ImageList* images)
{
    disconnect(imagesAdded_);
    disconnect(imagesDestroyed_);
    images_ = images;
    if (images_) {
        imagesAdded_ = connect(images_, &ImageList::added, this, [this] {
            icons_.clear();  // an icon made before may lack the picture added
            // A copy, because applyIcon adds to and removes from waiting_ while the loop runs.
            const QSet<QTreeWidgetItem*> waiting = waiting_;
            for (QTreeWidgetItem* item : waiting)
                applyIcon(item);
        });
        imagesDestroyed_ = connect(images_, &QObject::destroyed, this, [this] {
            // Must come before refreshIcons: applyIcon then only clears the icons and does not
            // touch the list being destroyed.
            images_ = nullptr;
            refreshIcons();
        });
    }
    refreshIcons();
}

QTreeWidgetItem* TreeView::addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, int image,
                                   int selectedImage, const std::function<void(QTreeWidgetItem*)>& prepare)
{
    // The parent must be recorded here, not just be in the tree. Both refusals come before the
    // item is made, so nothing has to be undone.
    if (parent && (parent->treeWidget() != this || !sequence_.contains(parent)))
        return nullptr;
    if (!key.isEmpty() && keys_.contains(key))
        return nullptr;

    auto* item = new Node;
    item->setText(0, text);
    if (!key.isEmpty())
        item->setData(0, KeyRole, key);
    item->setData(0, ImageRole, image);
    item->setData(0, SelectedImageRole, selectedImage);
    applyIcon(item);
    // The item is not yet in the tree or the records: index gives 0 for it and node does not find
    // its key.
    if (prepare)
        prepare(item);

    QTreeWidgetItem* container = parent ? parent : invisibleRootItem();
    if (childrenSorted(parent)) {
        // After the last child that does not sort after it: equal texts keep
        // the order they were added in.
        int low = 0;
        // Needs children that are in order already. With Alpha, beta, Gamma and a new BETA, mid 1
        // (beta) does not sort after it, so low becomes 2; mid 2 (Gamma) does, so high becomes 2,
        // and BETA goes in at 2, right after beta.
        int high = container->childCount();
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (textLess(text, container->child(mid)->text(0)))
                high = mid;
            else
                low = mid + 1;
        }
        container->insertChild(low, item);
    } else {
        container->addChild(item);
    }

    // Sequence numbers only grow, so appending keeps order_ sorted by them, which the binary
    // search in index depends on.
    order_.append(item);
    sequence_.insert(item, nextSequence_++);
    if (!key.isEmpty())
        keys_.insert(key, item);
    return item;
}

QTreeWidgetItem* TreeView::node(const QString& key) const { return key.isEmpty() ? nullptr : keys_.value(key); }

QTreeWidgetItem* TreeView::nodeAt(int index) const
{
    return index >= 1 && index <= nodeCount() ? order_.at(index - 1) : nullptr;
}

int TreeView::index(const QTreeWidgetItem* item) const
{
    const auto found = sequence_.constFind(item);
    if (found == sequence_.constEnd())
        return 0;
    // order_ is in sequence order: a binary search finds the item.
    const qint64 wanted = found.value();
    // Numbers may have gaps, so the position counts, not the number: after items 0, 1, 2 lose item
    // 1, the item numbered 2 is found at position 1 and has index 2.
    const auto at = std::lower_bound(order_.cbegin(), order_.cend(), wanted,
                                     [this](const QTreeWidgetItem* a, qint64 value) { return sequence_.value(a) < value; });
    return static_cast<int>(at - order_.cbegin()) + 1;
}

void TreeView::removeNode(QTreeWidgetItem* item)
{
    if (!item || !sequence_.contains(item))
        return;
    // Comes before the delete because forget reads the item's key and children. The delete then
    // signals the row's removal, and the second forget finds nothing recorded.
    forget(item);
    delete item;
}

void TreeView::clearNodes()
{
    clear();
    order_.clear();
    sequence_.clear();
    keys_.clear();
    waiting_.clear();
}

// Works on an item and all below it, and may be called again for the same item: with nothing left
// in sequence_, tracked stays false and order_ is not searched.
void TreeView::forget(QTreeWidgetItem* item)
{
    QSet<const QTreeWidgetItem*> gone;
    collect(item, gone);
    bool tracked = false;
    for (const QTreeWidgetItem* each : std::as_const(gone)) {
        if (!sequence_.remove(each))
            continue;
        tracked = true;
        waiting_.remove(const_cast<QTreeWidgetItem*>(each));
        const QString k = key(each);
        // The key is given up only if it leads to this very item, so an entry for another item
        // with the same key stays.
        if (!k.isEmpty() && keys_.value(k) == each)
            keys_.remove(k);
    }
    // One pass over order_ for the whole branch; the order of the remaining items is kept, so
    // index still works.
    if (tracked)
        order_.removeIf([&gone](const QTreeWidgetItem* each) { return gone.contains(each); });
}

QString TreeView::key(const QTreeWidgetItem* item) { return item ? item->data(0, KeyRole).toString() : QString(); }

int TreeView::image(const QTreeWidgetItem* item) const { return item ? item->data(0, ImageRole).toInt() : 0; }

void TreeView::setImage(QTreeWidgetItem* item, int image)
{
    if (!item)
        return;
    item->setData(0, ImageRole, image);
    applyIcon(item);
}

int TreeView::selectedImage(const QTreeWidgetItem* item) const
{
    return item ? item->data(0, SelectedImageRole).toInt() : 0;
}

void TreeView::setSelectedImage(QTreeWidgetItem* item, int image)
{
    if (!item)
        return;
    item->setData(0, SelectedImageRole, image);
    applyIcon(item);
}

int TreeView::expandedImage(const QTreeWidgetItem* item) const
{
    return item ? item->data(0, ExpandedImageRole).toInt() : 0;
}

void TreeView::setExpandedImage(QTreeWidgetItem* item, int image)
{
    if (!item)
        return;
    item->setData(0, ExpandedImageRole, image);
    applyIcon(item);
}

// Sets the item's icon from its image numbers and notes whether it must wait for pictures. Without
// a list the icon is cleared and waiting_ is left alone, to be worked out again when refreshIcons
// runs with a new list.
void TreeView::applyIcon(QTreeWidgetItem* item)
{
    if (!images_) {
        item->setIcon(0, QIcon());
        return;
    }
    int shown = image(item);
    const int expanded = expandedImage(item);
    // An item still being prepared by addNode is in no tree and gets its normal image here.
    if (expanded > 0 && item->treeWidget() == this && item->isExpanded())
        shown = expanded;
    const int selectedShown = selectedImage(item);
    const int count = images_->count();
    // Checks all three numbers, not just the one shown: with 4 pictures, image 2 and expanded
    // image 5, a collapsed item shows 2 but still waits for 5.
    if (image(item) > count || selectedShown > count || expanded > count)
        waiting_.insert(item);
    else
        waiting_.remove(item);
    // Normal image in the high 32 bits, selected in the low: 3 and 5 give 3 * 2^32 + 5. The casts
    // through quint32 keep a negative number from spilling into the other half.
    const quint64 pair = (quint64(quint32(shown)) << 32) | quint32(selectedShown);
    auto icon = icons_.constFind(pair);
    if (icon == icons_.constEnd()) {
        QIcon made;
        const QPixmap normal = images_->pixmap(shown);
        if (!normal.isNull())
            made.addPixmap(normal, QIcon::Normal);
        const QPixmap selected = images_->pixmap(selectedShown);
        if (!selected.isNull())
            made.addPixmap(selected, QIcon::Selected);
        // An icon with a missing picture is kept too, which is why the cache must be emptied when
        // the list grows.
        icon = icons_.insert(pair, made);
    }
    item->setIcon(0, *icon);
}

void TreeView::refreshIcons()
{
    // Emptied first, or the items would take icons made from the former pictures.
    icons_.clear();
    for (QTreeWidgetItem* item : std::as_const(order_))
        applyIcon(item);
}

QVariant TreeView::tag(const QTreeWidgetItem* item) { return item ? item->data(0, TagRole) : QVariant(); }

void TreeView::setTag(QTreeWidgetItem* item, const QVariant& tag)
{
    if (item)
        item->setData(0, TagRole, tag);
}

bool TreeView::bold(const QTreeWidgetItem* item) { return item && item->font(0).bold(); }

void TreeView::setBold(QTreeWidgetItem* item, bool bold)
{
    if (!item)
        return;
    QFont font = item->font(0);
    font.setBold(bold);
    item->setFont(0, font);
}

QColor TreeView::backColor(const QTreeWidgetItem* item)
{
    if (!item)
        return {};
    const QBrush brush = item->background(0);
    // No brush means the item has no colour of its own, reported as an invalid QColor;
    // setBackColor takes an invalid colour to remove it again.
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

void TreeView::setBackColor(QTreeWidgetItem* item, const QColor& color)
{
    if (item)
        item->setBackground(0, color.isValid() ? QBrush(color) : QBrush());
}

QColor TreeView::foreColor(const QTreeWidgetItem* item)
{
    if (!item)
        return {};
    const QBrush brush = item->foreground(0);
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

void TreeView::setForeColor(QTreeWidgetItem* item, const QColor& color)
{
    if (item)
        item->setForeground(0, color.isValid() ? QBrush(color) : QBrush());
}

// Sorting moves the children but leaves order_ alone, so indexes do not change. Switching it off
// keeps the present arrangement and only makes later children go last.
void TreeView::setChildrenSorted(QTreeWidgetItem* item, bool sorted)
{
    if (item)
        item->setData(0, SortedRole, sorted);
    else
        topLevelSorted_ = sorted;
    QTreeWidgetItem* container = item ? item : invisibleRootItem();
    if (sorted && container->childCount() > 1)
        container->sortChildren(0, Qt::AscendingOrder);
}

bool TreeView::childrenSorted(const QTreeWidgetItem* item) const
{
    return item ? item->data(0, SortedRole).toBool() : topLevelSorted_;
}

void TreeView::setTreeStyle(int style)
{
    style_ = style;
    setRootIsDecorated(style != 1);
    // drawBranches reads style_ directly, so the view has to be repainted for a new style to show.
    viewport()->update();
}

void TreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // Style 1 shows pictures and text only: no expand buttons, no lines.
    if (style_ == 1)
        return;
    QTreeWidget::drawBranches(painter, rect, index);
}

void TreeView::setTreeBackColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

QColor TreeView::treeBackColor() const { return palette().color(QPalette::Base); }

}  // namespace platform::ui
