#include "pellicor/viewer/core/textdecoder.h"

namespace pellicor::viewer {

namespace {

QStringConverter::Encoding converterEncoding(TextDecoder::Encoding encoding)
{
    switch (encoding) {
    case TextDecoder::Encoding::Utf16LE: return QStringConverter::Utf16LE;
    case TextDecoder::Encoding::Utf16BE: return QStringConverter::Utf16BE;
    case TextDecoder::Encoding::Utf8: break;
    }
    return QStringConverter::Utf8;
}

bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

TextDecoder::Encoding TextDecoder::detect(QByteArrayView head)
{
    if (head.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(head[0]);
        const auto b1 = static_cast<unsigned char>(head[1]);
        if (b0 == 0xFF && b1 == 0xFE)
            return Encoding::Utf16LE;
        if (b0 == 0xFE && b1 == 0xFF)
            return Encoding::Utf16BE;
    }
    return Encoding::Utf8;
}

TextDecoder::TextDecoder()
{
    restart(Encoding::Utf8, true);
}

void TextDecoder::restart(Encoding encoding, bool atFileStart)
{
    encoding_ = encoding;
    // A start in the middle has no byte-order mark to drop: any mark there is text.
    decoder_ = QStringDecoder(converterEncoding(encoding),
                              atFileStart ? QStringConverter::Flag::Default : QStringConverter::Flag::ConvertInitialBom);
    pendingCR_ = false;
    resync_ = !atFileStart;
    resyncBuffer_.clear();
}

QString TextDecoder::decode(QByteArrayView bytes)
{
    if (resync_) {
        // Drop what is left of a character that began before the start.
        resyncBuffer_.append(bytes.data(), bytes.size());
        qsizetype skip = 0;
        if (encoding_ == Encoding::Utf8) {
            while (skip < resyncBuffer_.size() && skip < 3 && isUtf8Continuation(resyncBuffer_.at(skip)))
                ++skip;
            if (skip == resyncBuffer_.size() && skip < 3)
                return {};  // only continuation bytes so far: wait for more
        } else {
            if (resyncBuffer_.size() < 2)
                return {};
            const auto hi = static_cast<unsigned char>(resyncBuffer_.at(encoding_ == Encoding::Utf16LE ? 1 : 0));
            if (hi >= 0xDC && hi <= 0xDF)
                skip = 2;  // the second half of a surrogate pair
        }
        resync_ = false;
        const QByteArray rest = resyncBuffer_.mid(skip);
        resyncBuffer_.clear();
        return lineEnds(decoder_.decode(rest));
    }
    return lineEnds(decoder_.decode(bytes));
}

QString TextDecoder::lineEnds(QString text)
{
    if (text.isEmpty())
        return text;
    if (pendingCR_) {
        pendingCR_ = false;
        // The CR of the last read ends a line; an LF right after it belongs to it.
        if (text.front() == QLatin1Char('\n'))
            text.remove(0, 1);
        text.prepend(QLatin1Char('\n'));
    }
    if (text.back() == QLatin1Char('\r')) {
        pendingCR_ = true;
        text.chop(1);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString TextDecoder::flush()
{
    if (!pendingCR_)
        return {};
    pendingCR_ = false;
    return QStringLiteral("\n");
}

}  // namespace pellicor::viewer
