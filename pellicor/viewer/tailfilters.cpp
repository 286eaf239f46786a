// The tail window's filters: the pass over new text and over a selection,
// the marks of the occurrences, the filter-activity panel, and the editor.
#include <QAction>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTextCharFormat>

#include "pellicor/filters/frmfilters.h"
#include "pellicor/viewer/modtarvik.h"
#include "pellicor/viewer/tailpane.h"
#include "platform/core/process.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/logview.h"
#include "platform/ui/statusbar.h"

using pellicor::filters::Occurrence;
using pellicor::filters::PassResult;

namespace pellicor::viewer {

namespace {

const QColor HitColor(255, 0, 0);

// The mark of an occurrence: bold, italic, underlined, red.
QTextCharFormat hitFormat()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setFontItalic(true);
    format.setFontUnderline(true);
    format.setForeground(HitColor);
    return format;
}

}  // namespace

pellicor::filters::LineOf TailPane::lineOf(qint64 position, qint64 maxPos, qint64 most, qint64 offset) const
{
    const modTarvik::LineSpan span = modTarvik::lineSpan(*lstLog, position, maxPos);
    return {span.first + offset, span.end + offset, modTarvik::GetLineText(*lstLog, position, maxPos, most)};
}

frmFilters* TailPane::filterEditor() const
{
    return frmFilterEditor;
}

void TailPane::ProcessFilters(qint64 /*lngStart*/, qint64 lngEnd)
{
    // Positions of the followed text to the view's: the text run over ends
    // at lngEnd of the view.
    const qint64 followedEnd = dispatcher_.end() + filterText_.size();
    const auto toView = [followedEnd, lngEnd](qint64 position) { return lngEnd - (followedEnd - position); };
    // A line is read no further than a command can take it.
    const qint64 most = platform::process::argumentRoom().perArgument;
    const PassResult result = dispatcher_.appended(filterText_, [this, &toView, lngEnd, most](qint64 position) {
        const qint64 at = toView(position);
        return lineOf(at, lngEnd, most, position - at);
    });
    showFilterPass(result, toView, lngEnd);
}

void TailPane::mnuReprocess_Click()
{
    const qint64 lngStart = lstLog->selStart();
    const qint64 origin = lstLog->lines().origin();
    reprocessing_.push_back(Reprocess{lstLog->selText(), origin + lngStart, origin + lngStart + lstLog->selLength()});
    QPointer<TailPane> self(this);
    filterPieces();
    if (self)
        showFileStatus();
}

qsizetype TailPane::pieceEnd(QStringView text, qsizetype from)
{
    qsizetype end = from;
    for (qsizetype lines = 0; lines < FilterPieceLines && end < text.size(); ++lines) {
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), end);
        const qsizetype next = lineEnd < 0 ? text.size() : lineEnd + 1;
        if (end > from && next - from > FilterPieceChars)
            break;
        end = next;
    }
    return end;
}

void TailPane::reprocessPiece()
{
    Reprocess& selection = reprocessing_.front();
    const qint64 origin = lstLog->lines().origin();
    const qint64 lngEnd = selection.end - origin;
    const qsizetype from = selection.done;
    const qsizetype end = pieceEnd(selection.text, from);
    // Beyond the piece, as much as an occurrence that begins in it may need.
    qsizetype longest = 0;
    for (const pellicor::filters::FilterRow& row : ListView1.rows())
        longest = std::max(longest, row.filterString.size());
    const qsizetype reach = std::min(selection.text.size(), end + std::max<qsizetype>(longest - 1, 0));
    const PassResult result = dispatcher_.reprocess(
        QStringView(selection.text).sliced(from, reach - from), selection.start - origin + from,
        [this, lngEnd, most = platform::process::argumentRoom().perArgument](qint64 position) {
            return lineOf(position, lngEnd, most, 0);
        },
        QDateTime::currentDateTime(), end - from);
    selection.done = end;
    if (end >= selection.text.size())
        reprocessing_.pop_front();
    showFilterPass(result, [](qint64 position) { return position; }, lngEnd);
}

void TailPane::showFilterPass(const PassResult& result, const std::function<qint64(qint64)>& toView, qint64 maxPos)
{
    if (!result.occurrences.isEmpty()) {
        const QTextCharFormat format = hitFormat();
        const Occurrence* last = nullptr;
        for (const Occurrence& occurrence : result.occurrences) {
            const qint64 at = toView(occurrence.position);
            if (at < 0)
                continue;  // no longer in the view
            lstLog->mergeCharFormat(at, toView(occurrence.position + occurrence.length), format);
            last = &occurrence;
        }
        intFiltersVectored += result.occurrences.size();
        StatusBar1->setPanelVisible(3, true);
        // The selection ends on the line of the last occurrence when its row
        // took the line, else just after it.
        if (last) {
            const qint64 at = toView(last->position);
            if (last->usedLine) {
                const modTarvik::LineSpan span = modTarvik::lineSpan(*lstLog, at, maxPos);
                lstLog->setSelStart(span.first);
                lstLog->setSelLength(span.end - span.first);
            } else {
                lstLog->setSelStart(toView(last->position + last->length));
            }
        }
    }
    // Filters whose schedule cannot be read are skipped; the user hears of
    // each once, in a box that does not wait for its answer: the window goes
    // on reading, and its other rows go on starting their commands.
    if (bUnloading)
        return;
    for (const QString& report : result.reports)
        platform::ui::msgBoxModeless(QStringLiteral("ProcessFilters: ") + report, platform::ui::msg::Critical,
                                     captionWindow_->windowTitle(), this);
}

void TailPane::mnuFilters_Click()
{
    if (FilterFormLoaded && frmFilterEditor) {
        frmFilterEditor->show();
        frmFilterEditor->raise();
        frmFilterEditor->activateWindow();
        return;
    }
    auto* editor = new frmFilters(window());
    frmFilterEditor = editor;
    editor->filtersFrame->setTitle(strFileName_);
    connect(editor, &frmFilters::unloaded, this, [this] {
        if (!bUnloading)
            FilterFormLoaded = false;
    });
    QPointer<TailPane> self(this);
    editor->Main(&ListView1, lstLog->backColor());
    if (!self || !frmFilterEditor)
        return;
    FilterFormLoaded = true;
    editor->show();
    editor->raise();
    editor->activateWindow();
}

}  // namespace pellicor::viewer
