#pragma once

#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

#include "quorvane/monitors/netstat/porttable.h"

class frmQuorvane;
class QTextDocument;

// What the port monitor's handlers share: the mode, the light bulb, the
// sample's place in the history log and the writing of rich text.
namespace portmonitor {

// History and report colours.
inline const QColor DarkBlue(0, 0, 0x40);
inline const QColor LinkBlue(0, 0, 0xFF);

// The mode of the checked monitor item: executables while "Monitor Active IP
// Executables" is checked, bound ports otherwise.
Mode CurrentMode(const frmQuorvane& form);
// True while one of the two monitor items is checked.
bool MonitorChecked(const frmQuorvane& form);

// The image the light bulb shows (images::BulbIdle, images::BulbSampling, images::BulbPaused).
void SetBulb(frmQuorvane& form, int image);
int Bulb(const frmQuorvane& form);

// The history log while the monitor runs holds the latest sample at its top;
// what others write stands after it. The log was emptied: the sample starts
// empty at the top.
void ResetSample(frmQuorvane& form);
// Removes the latest sample from the log; what others wrote stays.
void ClearSample(frmQuorvane& form);
// Replaces the latest sample in the log with a document's content.
void ReplaceSample(frmQuorvane& form, const QTextDocument& sample);

// Text written through an insertion point at the end of a document: each
// setter changes the format of the text inserted next.
class Insertion {
public:
    explicit Insertion(QTextDocument* document);

    Insertion& font(const QString& family);
    Insertion& size(double points);
    Insertion& color(const QColor& color);
    Insertion& bold(bool on);
    Insertion& italic(bool on);
    Insertion& underline(bool on);
    // Tab stops for the current line and the lines inserted after it: count
    // stops, one every `cells` character cells of the current font.
    Insertion& tabStops(double cells, int count);
    // Inserts text in the current format; CR LF (or a lone CR or LF) is one line break.
    Insertion& text(const QString& text);

private:
    QTextCursor cursor_;
    QTextCharFormat format_;
};

}  // namespace portmonitor
