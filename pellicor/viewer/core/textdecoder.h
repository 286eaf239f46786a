#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace pellicor::viewer {

// Turns the bytes of a followed file into text, read after read. The decoder
// keeps its state between reads, so a character or a CR LF split across two
// reads comes out once and whole. Line ends (CR LF, LF, a lone CR) all come
// out as one "\n"; bytes that are not valid text come out as U+FFFD.
class TextDecoder {
public:
    enum class Encoding { Utf8, Utf16LE, Utf16BE };

    // The encoding of a file from its first bytes: UTF-16 when they are its
    // byte-order mark, else UTF-8.
    static Encoding detect(QByteArrayView head);

    TextDecoder();

    // Starts over in an encoding. At the start of the file a byte-order mark
    // is dropped; in its middle, the rest of a character cut by the start
    // position is dropped.
    void restart(Encoding encoding, bool atFileStart);

    QString decode(QByteArrayView bytes);

    // A CR held back at the end of the last read, as the line end it is;
    // empty when none waits.
    QString flush();

    Encoding encoding() const { return encoding_; }

private:
    QString lineEnds(QString text);

    Encoding encoding_ = Encoding::Utf8;
    QStringDecoder decoder_;
    bool pendingCR_ = false;
    // Bytes still to drop at a start in the middle of the file.
    bool resync_ = false;
    QByteArray resyncBuffer_;
};

}  // namespace pellicor::viewer
