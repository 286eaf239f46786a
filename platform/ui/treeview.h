#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QTreeWidget>
#include <QVariant>
#include <functional>

namespace platform::ui {

class ImageList;

// A tree view whose items carry what the Windows tree control gives them: a
// unique key, an index (1-based position in the order the items were added;
// later items move down when one is removed), image numbers of an image list
// (normal, selected, expanded), a tag, bold, colours and sorted children.
class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;

    void setImageList(const ImageList* images);
    const ImageList* imageList() const { return images_; }

    // Adds an item as the last child of parent (nullptr: a top-level item), or
    // in sorted position when the parent's children are sorted. A non-empty
    // key must be unique: a duplicate adds nothing and returns nullptr.
    // prepare, when given, sets the item's other attributes (tag, colours,
    // bold, sorted children) before it enters the tree, so that the view
    // takes them in with the item at once.
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, int image = 0,
                             int selectedImage = 0, const std::function<void(QTreeWidgetItem*)>& prepare = {});
    // The item with a key (exact), or nullptr.
    QTreeWidgetItem* node(const QString& key) const;
    // The item with a 1-based index, or nullptr.
    QTreeWidgetItem* nodeAt(int index) const;
    int index(const QTreeWidgetItem* item) const;  // 0 for an item not in the tree
    int nodeCount() const { return static_cast<int>(order_.size()); }
    QList<QTreeWidgetItem*> nodesInIndexOrder() const { return order_; }

    // Removes an item and all below it.
    void removeNode(QTreeWidgetItem* item);
    // Removes every item.
    void clearNodes();

    static QString key(const QTreeWidgetItem* item);
    int image(const QTreeWidgetItem* item) const;
    void setImage(QTreeWidgetItem* item, int image);
    int selectedImage(const QTreeWidgetItem* item) const;
    void setSelectedImage(QTreeWidgetItem* item, int image);
    int expandedImage(const QTreeWidgetItem* item) const;
    void setExpandedImage(QTreeWidgetItem* item, int image);
    static QVariant tag(const QTreeWidgetItem* item);
    static void setTag(QTreeWidgetItem* item, const QVariant& tag);
    static bool bold(const QTreeWidgetItem* item);
    static void setBold(QTreeWidgetItem* item, bool bold);
    static QColor backColor(const QTreeWidgetItem* item);
    static void setBackColor(QTreeWidgetItem* item, const QColor& color);
    static QColor foreColor(const QTreeWidgetItem* item);
    static void setForeColor(QTreeWidgetItem* item, const QColor& color);
    // Sorts the children of item (nullptr: the top level) now and keeps later
    // children in order; sorting compares texts without regard to case.
    void setChildrenSorted(QTreeWidgetItem* item, bool sorted);
    bool childrenSorted(const QTreeWidgetItem* item) const;

    // The tree control's style: 1 pictures and text; 3 plus/minus buttons,
    // pictures and text; 7 with tree lines as well.
    void setTreeStyle(int style);
    int treeStyle() const { return style_; }

    // The control's own background colour (not the items').
    void setTreeBackColor(const QColor& color);
    QColor treeBackColor() const;

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void applyIcon(QTreeWidgetItem* item);
    void forget(QTreeWidgetItem* item);
    void refreshIcons();

    const ImageList* images_ = nullptr;
    QMetaObject::Connection imagesAdded_;
    QMetaObject::Connection imagesDestroyed_;
    QList<QTreeWidgetItem*> order_;  // by addition, so by sequence number
    QHash<const QTreeWidgetItem*, qint64> sequence_;
    qint64 nextSequence_ = 0;
    QHash<QString, QTreeWidgetItem*> keys_;
    // The icon of each pair of images (normal, selected), made once.
    QHash<quint64, QIcon> icons_;
    // Items that show an image number the list does not hold yet: they take
    // their picture when it is added.
    QSet<QTreeWidgetItem*> waiting_;
    bool topLevelSorted_ = false;
    int style_ = 7;
};

}  // namespace platform::ui
