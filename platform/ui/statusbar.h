#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;

namespace platform::ui {

// A status bar of numbered panels (from 1). A panel has a fixed width, takes
// the width left over (spring), or is sized to its contents; all widths are
// in twips, never below the panel's minimum.
class StatusBar : public QWidget {
    Q_OBJECT
public:
    enum class Sizing { Fixed, Spring, Contents };
    enum class Bevel { None, Inset, Raised };

    explicit StatusBar(QWidget* parent = nullptr);

    // Adds a panel and returns its number.
    int addPanel(Sizing sizing, int widthTwips, int minWidthTwips, Qt::Alignment alignment, Bevel bevel,
                 const QPixmap& picture = {});
    int panelCount() const { return static_cast<int>(panels_.size()); }

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);
    QLabel* panelLabel(int panel) const;

    // A hidden panel takes no room; the others share the bar.
    void setPanelVisible(int panel, bool visible);
    bool panelVisible(int panel) const;

    void setBackColor(const QColor& color);

    // With wrapping on, panels that do not fit side by side with their whole
    // text go on to further rows, and the bar grows a row's height for each;
    // off (the default), the bar keeps one row and a panel may cut its text.
    void setWrapping(bool on);
    int rowCount() const { return rows_; }

signals:
    void panelClicked(int panel);
    // Wrapping changed the number of rows, and with it the bar's height.
    void rowsChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Panel {
        Sizing sizing;
        int widthTwips;
        int minWidthTwips;
        QLabel* label;
        bool visible = true;
    };
    void layoutPanels();
    // Lays out the panels of one row (indexes into panels_) at top.
    void layoutRow(const QList<int>& members, int top, int rowHeight);
    int textWidth(const Panel& panel) const;
    QList<Panel> panels_;
    bool wrapping_ = false;
    int rows_ = 1;
};

}  // namespace platform::ui
