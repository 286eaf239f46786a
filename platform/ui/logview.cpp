/*
 * Shows a long formatted text while laying out only the rows it needs. The store holds the
 * characters, and runs_ holds the stretches whose format is not simply the default. Runs, anchor
 * and caret use absolute positions, which go on counting when old text is dropped from the front;
 * most public methods count from the start of the text still held, and abs() or store_.origin()
 * converts between the two. Changes of text end in contentsChange, changes of format go through
 * mergeAbs, and keys and mouse work out a position for setSelection.
 */
#include "platform/ui/logview.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLine>
#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// Room between the view's edge and its text, as a text document leaves it.
constexpr int Margin = 4;
// Wider than any line the view lays out.
constexpr qreal Unwrapped = 1e9;
// Formats kept before unused ones are given up.
constexpr size_t FormatsKept = 64;

// A format with a change merged into it, made anew: a format caches the
// font it gives, and a merge does not renew that cache for every property
// (underline, for one).
QTextCharFormat merged(const QTextCharFormat& format, const QTextCharFormat& change)
{
    // The change is copied second, so its value wins where both set a property. With an empty
    // change the result is the same format without an old cache.
    QTextCharFormat made;
    for (const QTextFormat* from : {static_cast<const QTextFormat*>(&format), static_cast<const QTextFormat*>(&change)}) {
        const QMap<int, QVariant> properties = from->properties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            made.setProperty(it.key(), it.value());
    }
    return made;
}

// Decides where words end, for Ctrl with the arrow keys and for a double click alike.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateMetrics();
    updateScrollBars();
}

LogView::~LogView() = default;

// ---- Text ---------------------------------------------------------------------

QString LogView::text() const { return store_.text(); }

void LogView::clear()
{
    // The length and the selection are noted before the store is emptied, since both are reported
    // at the end.
    const qint64 removed = store_.length();
    const bool selected = anchor() != caret();
    store_.clear();
    runs_.clear();
    anchor_ = caret_ = store_.origin();
    widest_ = 0;
    // With no runs left this empties the format table, so updateMetrics afterwards sizes the rows
    // by the default format alone.
    compactFormats();
    updateMetrics();
    updateScrollBars();
    viewport()->update();
    if (selected)
        emit selectionChanged();
    emit contentsChange(removed, 0);
}

void LogView::setTextLimit(qint64 bytes)
{
    if (bytes == store_.limit())
        return;
    const qint64 origin = store_.origin();
    const qint64 rowOrigin = store_.rowOrigin();
    store_.setLimit(bytes);
    // A changed limit may drop old text at once. The origins from before are passed on so that
    // view and listeners can follow, with nothing added.
    if (store_.origin() != origin)
        textDropped(rowOrigin, origin, 0);
}

void LogView::appendText(QStringView text, const QTextCharFormat& format)
{
    // Text without a run shows in the default format, so before the default changes, the text held
    // must get runs that pin the old one. The empty change alters no property, and the false keeps
    // mergeAbs from treating it as a change of the default. The new text then needs no run.
    if (format != defaultFormat_) {
        // The text held keeps the format it has: runs of it where no run was.
        if (!store_.isEmpty())
            mergeAbs(store_.origin(), abs(store_.length()), QTextCharFormat(), false);
        defaultFormat_ = merged(format, {});
        updateMetrics();
    }
    if (text.isEmpty())
        return;
    const qint64 origin = store_.origin();
    const qint64 rowOrigin = store_.rowOrigin();
    const qint64 end = abs(store_.length());
    store_.append(text);
    // Measured in absolute positions, so dropped text does not distort it: with 1000 characters
    // from origin 0, appending 100 and dropping 30 moves the absolute end from 1000 to 1100. That
    // reports 30 removed and 100 added, though the length grew by only 70.
    textDropped(rowOrigin, origin, abs(store_.length()) - end);
}

void LogView::textDropped(qint64 rowOrigin, qint64 origin, qint64 added)
{
    dropRunsBefore(store_.origin());
    // The rows in sight stay in sight when older ones go.
    const qint64 top = verticalScrollBar()->value() - (store_.rowOrigin() - rowOrigin);
    // The range comes first because setValue is held within it. If the view stood at row 50 and 8
    // rows went, it now stands at 42; if the rows in sight went themselves, the value would be
    // negative and becomes 0.
    updateScrollBars();
    verticalScrollBar()->setValue(int(std::max<qint64>(top, 0)));
    viewport()->update();
    emit contentsChange(store_.origin() - origin, added);
}

// ---- Selection ----------------------------------------------------------------

qint64 LogView::anchor() const { return std::clamp(anchor_, store_.origin(), abs(store_.length())); }

// Clamped on reading, as anchor() is, and not when text is dropped: a selection whose start has
// gone shrinks to the part still held.
qint64 LogView::caret() const { return std::clamp(caret_, store_.origin(), abs(store_.length())); }

void LogView::setSelection(qint64 anchor, qint64 caret, bool show)
{
    const qint64 low = store_.origin();
    const qint64 high = abs(store_.length());
    anchor = std::clamp(anchor, low, high);
    caret = std::clamp(caret, low, high);
    // The old ends are taken through the clamping accessors before the members are overwritten, so
    // the comparison is between positions that exist.
    const qint64 oldAnchor = this->anchor();
    const qint64 oldCaret = this->caret();
    anchor_ = anchor;
    caret_ = caret;
    // Needs caret_ set already, since it scrolls to the current caret.
    if (show)
        ensureCursorVisible();
    if (anchor != oldAnchor || caret != oldCaret) {
        viewport()->update();
        // Moving a bare caret is no change of selection. The signal is sent only when there is a
        // selection now or there was one before.
        if (anchor != caret || oldAnchor != oldCaret)
            emit selectionChanged();
    }
}

qint64 LogView::selStart() const { return std::min(anchor(), caret()) - store_.origin(); }

qint64 LogView::selLength() const { return std::abs(caret() - anchor()); }

void LogView::setSelStart(qint64 position)
{
    position = std::clamp<qint64>(position, 0, textLength());
    setSelection(abs(position), abs(position));
    // The format for further input follows the character before the caret, or the first one at
    // position 0. An empty text leaves it as it was.
    if (textLength() > 0)
        insertFormat_ = charFormat(position > 0 ? position - 1 : 0);
}

void LogView::setSelLength(qint64 length)
{
    const qint64 start = selStart();
    // A negative length counts as 0 and a long one stops at the end of the text. The start stays
    // where it is and the caret goes to the end.
    const qint64 end = std::clamp<qint64>(start + std::max<qint64>(length, 0), start, textLength());
    setSelection(abs(start), abs(end));
    if (end > start)
        insertFormat_ = charFormat(start);
}

QString LogView::selText() const
{
    const qint64 start = selStart();
    return store_.text(start, start + selLength());
}

// Does not scroll: the caret goes to the end of the text, but the rows in sight stay.
void LogView::selectAll() { setSelection(store_.origin(), abs(textLength()), false); }

void LogView::copy()
{
    const QString selected = selText();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

qint64 LogView::find(const QString& what, qint64 start, qint64 end, bool matchCase)
{
    const qint64 length = textLength();
    // A negative end, or one past the text, means the end of the text. When nothing is found the
    // selection is left alone; a hit is selected and its position is returned counted from the
    // text held.
    if (end < 0 || end > length)
        end = length;
    start = std::max<qint64>(start, 0);
    if (what.isEmpty() || start >= end)
        return -1;
    const qint64 hit = store_.indexOf(what, start, end, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (hit < 0)
        return -1;
    setSelection(abs(hit), abs(hit + what.size()));
    insertFormat_ = charFormat(hit);
    return hit;
}

// ---- Formats ------------------------------------------------------------------

int LogView::intern(const QTextCharFormat& format)
{
    // Equal formats share one index, which lets joinRuns compare numbers instead of whole formats.
    // The search is linear, which the clearing out in compactFormats keeps short.
    for (size_t i = 0; i < formats_.size(); ++i)
        if (formats_[i] == format)
            return int(i);
    formats_.push_back(format);
    return int(formats_.size() - 1);
}

void LogView::compactFormats()
{
    // A small table is left as it is while runs exist. With no runs at all the table is emptied
    // whatever its size.
    if (formats_.size() <= FormatsKept && !runs_.empty())
        return;
    std::vector<QTextCharFormat> kept;
    // Maps an old index to its new one, -1 until a run uses it. Runs with formats 5, 2, 5 keep
    // those two and become 0, 1, 0. Indices held anywhere but in runs_ are stale after this.
    std::vector<int> moved(formats_.size(), -1);
    for (auto& [start, run] : runs_) {
        int& to = moved[size_t(run.format)];
        if (to < 0) {
            kept.push_back(formats_[size_t(run.format)]);
            to = int(kept.size() - 1);
        }
        run.format = to;
    }
    formats_ = std::move(kept);
}

QTextCharFormat LogView::absFormat(qint64 position) const
{
    // Runs do not overlap and are keyed by their start, so only the last one starting at or before
    // the position can cover it. Ends are exclusive: a run from 10 to 20 covers 19, while 20 has
    // the default format.
    auto it = runs_.upper_bound(position);
    if (it != runs_.begin()) {
        --it;
        if (it->second.end > position)
            return formatOfRun(it->second.format);
    }
    return defaultFormat_;
}

QTextCharFormat LogView::charFormat(qint64 position) const
{
    const qint64 length = textLength();
    if (length == 0)
        return insertFormat_;
    // A position at or past the end gives the format of the last character.
    return absFormat(abs(std::clamp<qint64>(position, 0, length - 1)));
}

void LogView::splitAt(qint64 position)
{
    auto it = runs_.upper_bound(position);
    if (it == runs_.begin())
        return;
    --it;
    // A run from 10 to 20 split at 15 becomes 10 to 15 and 15 to 20. At 10 or 20 there is already
    // a border and nothing happens.
    if (it->first < position && it->second.end > position) {
        // The new run copies the old end, so it must be made before the old run is shortened.
        runs_.emplace_hint(std::next(it), position, Run{it->second.end, it->second.format});
        it->second.end = position;
    }
}

void LogView::joinRuns(qint64 from, qint64 to)
{
    // Starts one run early, so that the first changed run can also join its left neighbour.
    auto it = runs_.lower_bound(from);
    if (it != runs_.begin())
        --it;
    while (it != runs_.end() && it->first <= to) {
        const auto next = std::next(it);
        if (next != runs_.end() && next->first == it->second.end && next->second.format == it->second.format) {
            // The iterator stays on the grown run after a join, so a chain of three equal runs
            // ends up as one. Runs with a gap between them are not joined, as the gap has the
            // default format.
            it->second.end = next->second.end;
            runs_.erase(next);
        } else {
            it = next;
        }
    }
}

void LogView::dropRunsBefore(qint64 position)
{
    // A run that reaches past the position stays whole, so the first run may start before the
    // origin. Readers of runs_ must allow for that.
    while (!runs_.empty() && runs_.begin()->second.end <= position)
        runs_.erase(runs_.begin());
}

void LogView::mergeCharFormat(qint64 from, qint64 to, const QTextCharFormat& change)
{
    from = std::clamp<qint64>(from, 0, textLength());
    to = std::clamp<qint64>(to, 0, textLength());
    // The positions count from the text held; from here on they are absolute.
    mergeAbs(abs(from), abs(to), change, true);
}

void LogView::mergeAbs(qint64 from, qint64 to, const QTextCharFormat& change, bool wholeIsDefault)
{
    if (from >= to)
        return;
    const size_t known = formats_.size();
    // Changing the default covers text without runs at no cost, where filling it with runs would
    // make the next append in the same format slower to describe.
    if (wholeIsDefault && from <= store_.origin() && to >= abs(store_.length())) {
        // All of the text: the format of text no run covers changes with it.
        defaultFormat_ = merged(defaultFormat_, change);
        // Each format in use is merged once, and its further runs take the noted index. intern may
        // lengthen formats_ meanwhile, but runs not yet visited still hold indices below the old
        // size, so the map is long enough.
        std::vector<int> moved(formats_.size(), -1);
        for (auto& [start, run] : runs_) {
            int& into = moved[size_t(run.format)];
            if (into < 0)
                into = intern(merged(formats_[size_t(run.format)], change));
            run.format = into;
        }
        // Formats that differed may be equal now, as bold and plain text are once both are made
        // bold.
        joinRuns(store_.origin(), abs(store_.length()));
        compactFormats();
        updateMetrics();
        viewport()->update();
        return;
    }
    // After both splits no run crosses either border, so the loop can change whole runs without
    // touching text outside.
    splitAt(from);
    splitAt(to);
    qint64 position = from;
    auto it = runs_.lower_bound(from);
    while (position < to) {
        if (it != runs_.end() && it->first == position) {
            it->second.format = intern(merged(formats_[size_t(it->second.format)], change));
            position = it->second.end;
            ++it;
        } else {
            const qint64 gapEnd = it != runs_.end() && it->first < to ? it->first : to;
            // A gap gets a run of its own, made from the default format plus the change. With one
            // run from 5 to 8, a change from 3 to 10 fills 3 to 5, rewrites 5 to 8 and fills 8 to
            // 10. The iterator then stands again on the run that followed the gap.
            it = std::next(runs_.emplace_hint(it, position, Run{gapEnd, intern(merged(defaultFormat_, change))}));
            position = gapEnd;
        }
    }
    joinRuns(from, to);
    // Without a new format the row height cannot have grown, and the costlier measuring is left
    // out. Compacting waits until here, when the loop holds no more indices.
    if (formats_.size() != known) {
        compactFormats();
        updateMetrics();
    }
    viewport()->update();
}

QList<QTextCharFormat> LogView::selFormats() const
{
    // With nothing selected the answer is the format of the character before the caret, or of the
    // first one.
    if (selLength() == 0) {
        const qint64 at = selStart();
        return {charFormat(at > 0 ? at - 1 : 0)};
    }
    const qint64 start = abs(selStart());
    const qint64 end = start + selLength();
    QList<QTextCharFormat> formats;
    // A stretch counts when it holds more than line ends.
    const auto holdsText = [this](qint64 from, qint64 to) {
        // The difference of the line numbers is the number of line ends in the stretch. Two line
        // ends alone give 2 against a length of 2, so no text; a letter and a line end give 1
        // against 2, so text.
        const qint64 lineEnds = store_.lineOf(to - store_.origin()) - store_.lineOf(from - store_.origin());
        return to - from > lineEnds;
    };
    const auto add = [&formats](const QTextCharFormat& format) {
        if (!formats.contains(format))
            formats.append(format);
    };
    // Begins with the run that covers the start, if there is one, otherwise with the next run. The
    // loop then alternates between runs and the gaps between them, each cut at the end of the
    // selection.
    auto it = runs_.upper_bound(start);
    if (it != runs_.begin() && std::prev(it)->second.end > start)
        --it;
    qint64 position = start;
    while (position < end) {
        if (it != runs_.end() && it->first <= position) {
            const qint64 stop = std::min(end, it->second.end);
            if (holdsText(position, stop))
                add(formatOfRun(it->second.format));
            position = stop;
            ++it;
        } else {
            const qint64 stop = it != runs_.end() && it->first < end ? it->first : end;
            if (holdsText(position, stop))
                add(defaultFormat_);
            position = stop;
        }
    }
    if (formats.isEmpty())  // line ends alone
        formats.append(charFormat(selStart()));
    return formats;
}

QTextCharFormat LogView::reportedFormat() const
{
    return selLength() > 0 ? charFormat(selStart()) : insertFormat_;
}

// What the format leaves open, such as the family or size, is taken from the widget's own font.
QFont LogView::effectiveFont(const QTextCharFormat& format) const { return format.font().resolve(font()); }

void LogView::applyFormat(const QTextCharFormat& change)
{
    // Changed without a selection too, so the change is not lost when only a caret stands in the
    // text.
    insertFormat_ = merged(insertFormat_, change);
    if (selLength() > 0)
        mergeAbs(abs(selStart()), abs(selStart() + selLength()), change, true);
}

// ---- Look and layout ------------------------------------------------------------

void LogView::setRightMargin(int /*twips*/) {}

void LogView::setBackColor(const QColor& color)
{
    QPalette p = palette();
    // Base is the role the constructor gave the viewport as its background.
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

QColor LogView::backColor() const { return palette().color(QPalette::Base); }

void LogView::updateMetrics()
{
    // Every row gets the height of the tallest known format. With one height for all, a row's
    // place is a plain multiplication and the rows above need no layout.
    int height = QFontMetrics(effectiveFont(defaultFormat_)).lineSpacing();
    for (const QTextCharFormat& format : formats_)
        height = std::max(height, QFontMetrics(effectiveFont(format)).lineSpacing());
    // At least 1, because both values are used as steps and the height is divided by.
    lineHeight_ = std::max(height, 1);
    charWidth_ = std::max(QFontMetrics(effectiveFont(defaultFormat_)).horizontalAdvance(QLatin1Char('M')), 1);
    updateScrollBars();
    viewport()->update();
}

int LogView::visibleLines() const { return std::max(1, viewport()->height() / lineHeight_); }

void LogView::updateScrollBars()
{
    const int page = visibleLines();
    // The vertical bar counts rows, not pixels: 100 rows with 20 in sight give a range of 0 to 80.
    verticalScrollBar()->setRange(0, int(std::max<qint64>(store_.rowCount() - page, 0)));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
    // The width is estimated from the longest line without laying it out, limited to about one
    // row, since longer lines are shown in several. The cap on the product keeps the sum below
    // within an int; a greater width measured while painting takes its place.
    const qint64 longest = std::min(store_.longestLine(), store_.rowLength() + 1);
    const qint64 estimate = std::min<qint64>(longest * charWidth_, 1 << 24);
    const int content = int(std::max<qint64>(widest_, estimate)) + 2 * Margin;
    horizontalScrollBar()->setRange(0, std::max(content - viewport()->width(), 0));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(charWidth_);
}

std::unique_ptr<QTextLayout> LogView::layoutRow(qint64 row, QList<QTextLayout::FormatRange>* selection) const
{
    const QString text = store_.rowText(row);
    const qint64 first = abs(store_.rowStart(row));
    // The row covers the absolute positions from first up to but not including last; the ranges
    // given to the layout count from first.
    const qint64 last = first + text.size();
    auto layout = std::make_unique<QTextLayout>(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    // The row's stretches of text in their formats.
    QList<QTextLayout::FormatRange> ranges;
    const auto add = [&](qint64 from, qint64 to, const QTextCharFormat& format) {
        if (to > from)
            ranges.append({int(from - first), int(to - from), format});
    };
    // A run may have begun in an earlier row, so the one before is taken when it reaches into this
    // row. Text between the runs gets the default format.
    auto it = runs_.upper_bound(first);
    if (it != runs_.begin() && std::prev(it)->second.end > first)
        --it;
    qint64 position = first;
    while (position < last) {
        if (it != runs_.end() && it->first <= position) {
            const qint64 stop = std::min(last, it->second.end);
            add(position, stop, formatOfRun(it->second.format));
            position = stop;
            ++it;
        } else {
            const qint64 stop = it != runs_.end() && it->first < last ? it->first : last;
            add(position, stop, defaultFormat_);
            position = stop;
        }
    }
    layout->setFormats(ranges);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    if (textLine.isValid()) {
        // The store has already cut the text into rows, so the layout must keep each of them on a
        // single line.
        textLine.setLineWidth(Unwrapped);
        textLine.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    if (selection) {
        // The selection is cut to this row: for a row from 100 to 140 and a selection from 120 to
        // 160 the range starts at 20 and is 20 long. A row outside the selection adds nothing.
        const qint64 from = std::max(std::min(anchor(), caret()), first);
        const qint64 to = std::min(std::max(anchor(), caret()), last);
        if (to > from) {
            QTextCharFormat selected;
            selected.setBackground(palette().brush(QPalette::Highlight));
            selected.setForeground(palette().brush(QPalette::HighlightedText));
            selection->append({int(from - first), int(to - from), selected});
        }
    }
    return layout;
}

void LogView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const qint64 top = verticalScrollBar()->value();
    const int left = Margin - horizontalScrollBar()->value();
    const qint64 rows = store_.rowCount();
    const qint64 caretRow = store_.rowOf(caret() - store_.origin());
    // The caret is drawn only with the focus and without a selection.
    const bool showCaret = hasFocus() && anchor() == caret();
    // One row more than fits whole, for the part of a row at the bottom: a height of 105 with rows
    // of 20 gives 5 + 1.
    const int inSight = viewport()->height() / lineHeight_ + 1;
    int widest = widest_;
    qint64 painted = 0;
    for (int y = 0; y < inSight && top + y < rows; ++y) {
        const qint64 row = top + y;
        QList<QTextLayout::FormatRange> selection;
        const std::unique_ptr<QTextLayout> layout = layoutRow(row, &selection);
        const QPointF at(left, y * lineHeight_);
        layout->draw(&painter, at, selection);
        if (showCaret && row == caretRow)
            layout->drawCursor(&painter, at, int(caret() - abs(store_.rowStart(row))));
        // True widths become known only as rows are painted, so the horizontal range may grow
        // while the user scrolls.
        if (layout->lineCount() > 0)
            widest = std::max(widest, int(std::ceil(layout->lineAt(0).naturalTextWidth())));
        ++painted;
    }
    linesPainted_ = painted;
    // The bars are renewed only when the width grew, so an ordinary repaint does not disturb them.
    if (widest != widest_) {
        widest_ = widest;
        updateScrollBars();
    }
}

void LogView::resizeEvent(QResizeEvent* event)
{
    // A caret in sight stays in sight (as when a scroll bar comes and the
    // rows grow fewer).
    const qint64 caretRow = store_.rowOf(caret() - store_.origin());
    // The page step still belongs to the old size here, so this tells whether the caret was in
    // sight before the change. It must be read before updateScrollBars renews it.
    const qint64 top = verticalScrollBar()->value();
    const bool seen = caretRow >= top && caretRow < top + verticalScrollBar()->pageStep();
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    if (seen)
        showRow(caretRow);
}

void LogView::showRow(qint64 row)
{
    const int page = visibleLines();
    const qint64 top = verticalScrollBar()->value();
    // Scrolls by as little as is needed: with 20 rows in sight from row 10, row 35 sets the value
    // to 16, so that it becomes the last row shown. A row already in sight moves nothing.
    if (row < top)
        verticalScrollBar()->setValue(int(row));
    else if (row >= top + page)
        verticalScrollBar()->setValue(int(row - page + 1));
}

// The bars count rows and not pixels, so the view is repainted instead of its picture being
// shifted.
void LogView::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Formats take what they leave open from the widget's font, so a new font changes row height
    // and character width.
    if (event->type() == QEvent::FontChange)
        updateMetrics();
    else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        viewport()->update();
}

void LogView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

QRect LogView::cursorRect(qint64 position) const
{
    position = std::clamp<qint64>(position, 0, textLength());
    const qint64 row = store_.rowOf(position);
    const std::unique_ptr<QTextLayout> layout = layoutRow(row);
    qreal x = 0;
    if (layout->lineCount() > 0)
        x = layout->lineAt(0).cursorToX(int(position - store_.rowStart(row)));
    // May be negative or below the view when the row is not in sight; ensureCursorVisible relies
    // on the same for x.
    const int y = int(row - verticalScrollBar()->value()) * lineHeight_;
    return {int(x) + Margin - horizontalScrollBar()->value(), y, 1, lineHeight_};
}

qint64 LogView::positionAt(const QPoint& point) const
{
    // Integer division would turn -5 / 20 into 0, the first row in sight, so a point above the
    // view is given row -1 explicitly.
    const qint64 y = point.y() < 0 ? -1 : point.y() / lineHeight_;
    // Points beyond the text go to the first or last row. The clamp needs at least one row, for an
    // empty text too.
    const qint64 row = std::clamp<qint64>(verticalScrollBar()->value() + y, 0, store_.rowCount() - 1);
    const std::unique_ptr<QTextLayout> layout = layoutRow(row);
    int offset = 0;
    if (layout->lineCount() > 0)
        offset = layout->lineAt(0).xToCursor(point.x() - Margin + horizontalScrollBar()->value());
    return store_.rowStart(row) + offset;
}

void LogView::ensureCursorVisible()
{
    const qint64 position = caret() - store_.origin();
    // Down first, as the place across is then worked out for the row that is shown.
    showRow(store_.rowOf(position));
    // Across, when the caret stands outside the width in sight.
    const int x = cursorRect(position).x();
    const int width = viewport()->width();
    QScrollBar* across = horizontalScrollBar();
    if (x < Margin)
        across->setValue(across->value() + x - Margin);
    else if (x >= width - Margin) {
        // The range may be too small, because it rests on an estimate, and setValue would stop at
        // it. With a width of 300, no scrolling yet and the caret at x 350, the value becomes 350
        // - 300 + 8 = 58 and the caret stands at 292.
        if (across->maximum() < across->value() + x - width + 2 * Margin)
            across->setMaximum(across->value() + x - width + 2 * Margin);
        across->setValue(across->value() + x - width + 2 * Margin);
    }
}

// ---- Keys and mouse ---------------------------------------------------------------

qint64 LogView::characterStart(qint64 position) const
{
    // The two ends of the text cannot lie inside a character, and the pair read below needs one
    // unit on each side.
    if (position <= 0 || position >= textLength())
        return position;
    const QString pair = store_.text(position - 1, position + 1);
    return pair.at(0).isHighSurrogate() && pair.at(1).isLowSurrogate() ? position - 1 : position;
}

qint64 LogView::moveCaret(qint64 from, int key, Qt::KeyboardModifiers modifiers) const
{
    // A step over rows keeps the column, which in the other row may fall
    // between the two halves of a character: the caret goes to its start.
    return characterStart(stepCaret(from, key, modifiers));
}

qint64 LogView::stepCaret(qint64 from, int key, Qt::KeyboardModifiers modifiers) const
{
    const bool control = modifiers & Qt::ControlModifier;
    const qint64 length = textLength();
    // The keys move over rows as they are shown: a long line's rows too.
    const qint64 row = store_.rowOf(from);
    const qint64 column = from - store_.rowStart(row);
    // Keeps the column but stops at the end of a shorter row. Rows beyond the text are clamped, so
    // PageUp from row 3 ends in row 0.
    const auto inRow = [this, column](qint64 other) {
        other = std::clamp<qint64>(other, 0, store_.rowCount() - 1);
        return store_.rowStart(other) + std::min(column, store_.rowLength(other));
    };
    switch (key) {
    case Qt::Key_Left:
        if (control) {
            const QString text = store_.rowText(row);
            qint64 at = column;
            // Back over spaces and signs, then over the word: in "one two" the caret goes from 7
            // to 4 and then to 0. At the start of a row nothing moves, and one step back leads
            // into the row before.
            while (at > 0 && !isWordChar(text.at(at - 1)))
                --at;
            while (at > 0 && isWordChar(text.at(at - 1)))
                --at;
            return at == column && from > 0 ? from - 1 : store_.rowStart(row) + at;
        }
        // A character outside the basic plane takes two units, and the caret must pass both at
        // once.
        if (from >= 2 && store_.text(from - 2, from).at(1).isLowSurrogate() &&
            store_.text(from - 2, from).at(0).isHighSurrogate())
            return from - 2;
        return std::max<qint64>(from - 1, 0);
    case Qt::Key_Right:
        if (control) {
            const QString text = store_.rowText(row);
            qint64 at = column;
            // Over the rest of the word and then to the next one: in "one two" from 0 to 4. At the
            // end of a row a single step leads on.
            while (at < text.size() && isWordChar(text.at(at)))
                ++at;
            while (at < text.size() && !isWordChar(text.at(at)))
                ++at;
            return at == column && from < length ? from + 1 : store_.rowStart(row) + at;
        }
        if (from + 2 <= length && store_.text(from, from + 2).at(0).isHighSurrogate() &&
            store_.text(from, from + 2).at(1).isLowSurrogate())
            return from + 2;
        return std::min(from + 1, length);
    // From the first row Up goes to the start of the text, and from the last row Down goes to its
    // end.
    case Qt::Key_Up: return row > 0 ? inRow(row - 1) : 0;
    case Qt::Key_Down: return row + 1 < store_.rowCount() ? inRow(row + 1) : length;
    case Qt::Key_PageUp: return inRow(row - visibleLines());
    case Qt::Key_PageDown: return inRow(row + visibleLines());
    case Qt::Key_Home: return control ? 0 : store_.rowStart(row);
    case Qt::Key_End: return control ? length : store_.rowStart(row) + store_.rowLength(row);
    default: return from;
    }
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: break;
    // Other keys are left to the parent widget, as this view takes no input of text.
    default: event->ignore(); return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const qint64 from = caret() - store_.origin();
    const qint64 start = selStart();
    const qint64 end = start + selLength();
    qint64 to = moveCaret(from, event->key(), event->modifiers());
    // With 5 to 9 selected, Left goes to 5 and Right to 9, wherever the caret stands. With Shift
    // or Ctrl the computed step counts.
    if (!extend && end > start && !(event->modifiers() & Qt::ControlModifier)) {
        // A selection collapses to its side.
        if (event->key() == Qt::Key_Left)
            to = start;
        else if (event->key() == Qt::Key_Right)
            to = end;
    }
    // The view pages together with the caret, so the caret keeps its height in the window. Done
    // before setSelection, which then scrolls only if the caret is still out of sight.
    if (event->key() == Qt::Key_PageUp)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - visibleLines());
    else if (event->key() == Qt::Key_PageDown)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + visibleLines());
    setSelection(extend ? anchor() : abs(to), abs(to));
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const qint64 at = abs(positionAt(event->position().toPoint()));
    // Shift keeps the anchor and so extends the selection. The click does not scroll, since the
    // place is in sight already.
    setSelection(event->modifiers() & Qt::ShiftModifier ? anchor() : at, at, false);
    dragging_ = true;
}

void LogView::dragTo(const QPoint& point)
{
    // Beyond the top or the bottom the view scrolls a line at a time.
    if (point.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (point.y() >= viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    // The position is read after the scrolling, so it lies in the row that has just come into
    // sight.
    setSelection(anchor(), abs(positionAt(point)), false);
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        dragTo(event->position().toPoint());
    else
        QAbstractScrollArea::mouseMoveEvent(event);
}

void LogView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        // On systems with a separate selection clipboard, selecting with the mouse is enough to
        // copy.
        if (QGuiApplication::clipboard()->supportsSelection() && selLength() > 0)
            QGuiApplication::clipboard()->setText(selText(), QClipboard::Selection);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer, in its line: a long line's word goes on
    // over the edges of the rows it is shown in. The line is read in pieces,
    // as far as the word goes.
    constexpr qint64 Piece = 4096;
    const qint64 at = positionAt(event->position().toPoint());
    const qint64 line = store_.lineOf(at);
    const qint64 lineStart = store_.lineStart(line);
    const qint64 lineEnd = lineStart + store_.lineLength(line);
    qint64 from = at;
    while (from > lineStart) {
        // Reads backwards in pieces. When a whole piece belongs to the word, i ends at 0 and the
        // next piece is read; otherwise the word starts at i and the search ends. A word reaching
        // 5000 characters back takes two pieces.
        const qint64 pieceStart = std::max(lineStart, from - Piece);
        const QString piece = store_.text(pieceStart, from);
        qsizetype i = piece.size();
        while (i > 0 && isWordChar(piece.at(i - 1)))
            --i;
        from = pieceStart + i;
        if (i > 0)
            break;
    }
    qint64 to = at;
    while (to < lineEnd) {
        // The same forwards: only a piece used up to its end leads to another one.
        const QString piece = store_.text(to, std::min(lineEnd, to + Piece));
        qsizetype i = 0;
        while (i < piece.size() && isWordChar(piece.at(i)))
            ++i;
        to += i;
        if (i < piece.size())
            break;
    }
    setSelection(abs(from), abs(to), false);
    // Ends any drag, so that small moves before the button is released do not replace the selected
    // word.
    dragging_ = false;
}

}  // namespace platform::ui
