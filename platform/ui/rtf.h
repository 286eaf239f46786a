#pragma once

#include <QString>

class QTextDocument;

namespace platform::ui::rtf {

// The document as RTF 1.x: a font table and a colour table, and per run its
// font, size (half points), colour, bold, italic and underline; paragraphs end
// with \par; characters outside ASCII as \uN? escapes.
QString write(const QTextDocument& document);

}  // namespace platform::ui::rtf
