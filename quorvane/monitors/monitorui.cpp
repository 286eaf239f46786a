// The port monitor's shared pieces: mode, light bulb, the sample's place in
// the history log, rich text through an insertion point.
#include "quorvane/monitors/monitorui.h"

#include <QAction>
#include <QFontMetricsF>
#include <QLabel>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "platform/ui/richtextbox.h"
#include "platform/ui/twips.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/mainwindow/images.h"
#include "quorvane/support/state.h"

namespace portmonitor {

namespace {

constexpr const char* BulbProperty = "bulbImage";
constexpr int BulbTwips = 495;

// The cursor that marks the end of the sample in the log; a fresh one at the
// top when there is none on the log's document.
QTextCursor& sampleEnd(frmQuorvane& form)
{
    QTextCursor& end = modQuorvane::state().SampleEnd;
    if (end.isNull() || end.document() != form.txtLog->document()) {
        end = QTextCursor(form.txtLog->document());
        end.setKeepPositionOnInsert(true);
    }
    return end;
}

}  // namespace

Mode CurrentMode(const frmQuorvane& form)
{
    return form.mnuNetstatB->isChecked() ? Mode::Executables : Mode::BoundPorts;
}

bool MonitorChecked(const frmQuorvane& form)
{
    return form.mnuNetStatA->isChecked() || form.mnuNetstatB->isChecked();
}

void SetBulb(frmQuorvane& form, int image)
{
    form.SampleIndicator->setPixmap(images::image(image, platform::ui::toPixelsX(BulbTwips)));
    form.SampleIndicator->setProperty(BulbProperty, image);
}

int Bulb(const frmQuorvane& form)
{
    return form.SampleIndicator->property(BulbProperty).toInt();
}

void ResetSample(frmQuorvane& form)
{
    sampleEnd(form).setPosition(0);
}

void ClearSample(frmQuorvane& form)
{
    QTextCursor range(form.txtLog->document());
    range.setPosition(sampleEnd(form).position(), QTextCursor::KeepAnchor);
    range.removeSelectedText();
}

void ReplaceSample(frmQuorvane& form, const QTextDocument& sample)
{
    QTextCursor& end = sampleEnd(form);
    QTextCursor range(form.txtLog->document());
    range.setPosition(end.position(), QTextCursor::KeepAnchor);
    range.insertFragment(QTextDocumentFragment(&sample));
    end.setPosition(range.position());
}

Insertion::Insertion(QTextDocument* document) : cursor_(document)
{
    cursor_.movePosition(QTextCursor::End);
}

Insertion& Insertion::font(const QString& family)
{
    format_.setFontFamilies({family});
    // Where the font is missing, one of its kind stands in.
    format_.setFontStyleHint(family == QLatin1String("Courier New") ? QFont::Monospace : QFont::SansSerif);
    return *this;
}

Insertion& Insertion::size(double points)
{
    format_.setFontPointSize(points);
    return *this;
}

Insertion& Insertion::color(const QColor& color)
{
    format_.setForeground(color);
    return *this;
}

Insertion& Insertion::bold(bool on)
{
    format_.setFontWeight(on ? QFont::Bold : QFont::Normal);
    return *this;
}

Insertion& Insertion::italic(bool on)
{
    format_.setFontItalic(on);
    return *this;
}

Insertion& Insertion::underline(bool on)
{
    format_.setFontUnderline(on);
    return *this;
}

Insertion& Insertion::tabStops(double cells, int count)
{
    // Tab positions are in the document's units, as the font's metrics are.
    const QFontMetricsF metrics(format_.font());
    const qreal step = cells * metrics.horizontalAdvance(QLatin1Char('0'));
    QList<QTextOption::Tab> tabs;
    for (int i = 1; i <= count; ++i)
        tabs.append(QTextOption::Tab(i * step, QTextOption::LeftTab));
    QTextBlockFormat block = cursor_.blockFormat();
    block.setTabPositions(tabs);
    cursor_.setBlockFormat(block);
    return *this;
}

Insertion& Insertion::text(const QString& text)
{
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    cursor_.insertText(normal, format_);
    return *this;
}

}  // namespace portmonitor
