#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace platform::ui {

// A tooltip window that explains registered tool widgets: a balloon (or a
// plain box) with a title and icon, a text, colours and a maximum width. It
// shows when the pointer rests on a tool, while it is active.
class BalloonTip : public QWidget {
    Q_OBJECT
public:
    BalloonTip(QWidget* parent, bool balloon, bool alwaysTip);

    bool isBalloon() const { return balloon_; }
    void activate(bool on);
    bool isActive() const { return active_; }

    void addTool(QWidget* tool, const QString& text);
    void updateTipText(QWidget* tool, const QString& text);
    QString tipText(const QWidget* tool) const;
    bool hasTool(const QWidget* tool) const;

    // Colours as Windows colour values, kept as given (not translated); the
    // low 24 bits are drawn.
    void setTipBackColor(std::uint32_t color);
    std::uint32_t tipBackColor() const { return back_; }
    void setTipTextColor(std::uint32_t color);
    std::uint32_t tipTextColor() const { return fore_; }

    void setMaxTipWidth(int pixels);
    int maxTipWidth() const { return maxWidth_; }

    // Icon: 0 none, 1 information, 2 warning, 3 error.
    void setTitle(const QString& title, int icon);
    QString title() const { return title_; }
    int titleIcon() const { return icon_; }

    // Shows the tip of a tool at a global position (what resting the pointer does).
    void showTip(QWidget* tool, const QPoint& globalPos);
    QWidget* currentTool() const { return current_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Layout {
        QRect box;        // the rounded box, in the window
        QRect titleLine;  // icon and title
        QRect text;
    };
    Layout layout() const;
    QSize contentSize() const;
    void place(const QPoint& globalPos);
    void relayout();

    bool balloon_;
    bool alwaysTip_;
    bool active_ = false;
    QHash<const QWidget*, QString> tools_;
    std::uint32_t back_ = 0xE1FFFFu;
    std::uint32_t fore_ = 0;
    int maxWidth_ = 300;
    QString title_;
    int icon_ = 0;
    QPointer<QWidget> current_;
    QPoint anchor_;           // where the pointer rested
    bool tailAtTop_ = true;   // the tip lies below the pointer
    int tailX_ = 0;           // the tail's tip, from the window's left
};

}  // namespace platform::ui
