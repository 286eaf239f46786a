#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

// A small RTF reader for tests: the font and colour tables, the runs of text
// with their character formatting, and the plain text. It knows groups,
// control words with parameters, \par, \line, \tab, \uN (with its
// replacement skip), \'hh, the escaped \ { }, and skips {\* ...}
// destinations, the usual non-text destinations and unknown control words.
struct RtfRun {
    QString text;       // \line as U+2028, \tab as a tab
    int paragraph = 0;  // from 0
    QString font;       // the family from the font table
    double size = 12;   // points
    QColor color;       // invalid: automatic (cf0)
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct RtfDocument {
    bool ok = false;
    QString error;                  // why the text is not a readable RTF document
    QMap<int, QString> fonts;       // \fN: family
    QList<QColor> colors;           // the colour table; index 0 is the automatic entry (invalid)
    QList<RtfRun> runs;             // consecutive text of one format is one run
    QString plainText;              // paragraphs joined by "\n"
    int paragraphs = 0;             // number of paragraphs (\par count + 1)
};

RtfDocument readRtf(const QString& rtf);
