/*
 * Checks that TextDecoder gives the same text however its input is split into reads, since a
 * follower's reads may stop inside a character or between CR and LF. A decoder is restarted with
 * an encoding and a flag that tells whether the bytes begin at the start of the text, then fed
 * with decode; flush gives what it still holds back. The tests cover every cut in two, the byte
 * order mark, a start inside a character, and the CR held at the end of a read.
 */
#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

#include "common/qtprint.h"

#include "pellicor/viewer/core/textdecoder.h"

using namespace pellicor::viewer;

namespace {

// Decodes bytes in two reads, cut at every position, and joins the text.
QString decodeInTwo(const QByteArray& bytes, qsizetype cut, TextDecoder::Encoding encoding = TextDecoder::Encoding::Utf8)
{
    TextDecoder decoder;
    // True means the bytes start the text: a byte order mark would be dropped, and no character
    // counts as cut.
    decoder.restart(encoding, true);
    QString text = decoder.decode(bytes.left(cut));
    text += decoder.decode(bytes.mid(cut));
    return text + decoder.flush();
}

// Bytes, their encoding and the text they are.
struct Decoded {
    const char* why;
    QByteArray bytes;
    TextDecoder::Encoding encoding;
    QString text;
};

}  // namespace

TEST(TextDecoder, TextCutAnywhereComesOutOnceAndWhole)
{
    const Decoded cases[] = {
        // Two- to four-byte characters of UTF-8.
        {"utf-8 characters", QByteArray("a\xC3\xA9z \xE2\x82\xAC \xF0\x9F\x98\x80."), TextDecoder::Encoding::Utf8,
         QString::fromUtf8("a\xC3\xA9z \xE2\x82\xAC \xF0\x9F\x98\x80.")},
        // Windows line ends, Unix line ends and a lone CR are each one break.
        {"line ends", QByteArray("one\r\ntwo\nthree\rfour\r\n"), TextDecoder::Encoding::Utf8,
         QStringLiteral("one\ntwo\nthree\nfour\n")},
        {"two CRs are two breaks", QByteArray("a\r\rb"), TextDecoder::Encoding::Utf8, QStringLiteral("a\n\nb")},
        // Bytes that are no text: one replacement character each, the rest intact.
        {"invalid bytes", QByteArray("ok\xFF\xFEok"), TextDecoder::Encoding::Utf8,
         QStringLiteral("ok") + QChar(0xFFFD) + QChar(0xFFFD) + QStringLiteral("ok")},
        // UTF-16 with a surrogate pair and CR LF, in both byte orders.
        {"utf-16le", QByteArray("h\0\x3D\xD8\x00\xDE\r\0\n\0", 10), TextDecoder::Encoding::Utf16LE,
         QStringLiteral("h") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("\n")},
        {"utf-16be", QByteArray("\0h\xD8\x3D\xDE\x00\0\r\0\n", 10), TextDecoder::Encoding::Utf16BE,
         QStringLiteral("h") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("\n")},
    };
    for (const auto& c : cases) {
        // Both ends are included, so an empty first or second read must change nothing. In the
        // UTF-16 cases, cut 3 splits a code unit, cut 4 the surrogate pair, and cut 8 falls
        // between CR and LF.
        for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut) {
            SCOPED_TRACE(std::string(c.why) + ", cut at " + std::to_string(cut));
            EXPECT_EQ(decodeInTwo(c.bytes, cut, c.encoding), c.text);
        }
    }
}

TEST(TextDecoder, TheByteOrderMarkChoosesTheEncodingAndIsNotText)
{
    const struct {
        QByteArray head;
        TextDecoder::Encoding encoding;
    } cases[] = {
        {QByteArray("\xFF\xFEh\0", 4), TextDecoder::Encoding::Utf16LE},
        {QByteArray("\xFE\xFF\0h", 4), TextDecoder::Encoding::Utf16BE},
        {QByteArray("\xEF\xBB\xBFh"), TextDecoder::Encoding::Utf8},
        {QByteArray("plain"), TextDecoder::Encoding::Utf8},
        {QByteArray(), TextDecoder::Encoding::Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head.toHex().toStdString());
        // detect only looks at the bytes. The mark is still in them when they are decoded, and it
        // is decode that leaves it out.
        const TextDecoder::Encoding encoding = TextDecoder::detect(c.head);
        EXPECT_EQ(encoding, c.encoding);
        if (!c.head.isEmpty()) {
            TextDecoder decoder;
            decoder.restart(encoding, true);
            EXPECT_EQ(decoder.decode(c.head), c.head == "plain" ? QStringLiteral("plain") : QStringLiteral("h"));
        }
    }
}

TEST(TextDecoder, AStartInTheMiddleDropsTheRestOfACutCharacter)
{
    const Decoded cases[] = {
        {"after the first of three bytes", QByteArray("\x82\xAC rest"), TextDecoder::Encoding::Utf8, QStringLiteral(" rest")},
        {"after the first of four bytes", QByteArray("\x9F\x98\x80!"), TextDecoder::Encoding::Utf8, QStringLiteral("!")},
        {"at a character", QByteArray("\xC3\xA9t\xC3\xA9"), TextDecoder::Encoding::Utf8, QString::fromUtf8("\xC3\xA9t\xC3\xA9")},
        {"second half of a surrogate pair", QByteArray("\x00\xDEx\0", 4), TextDecoder::Encoding::Utf16LE, QStringLiteral("x")},
        {"a mark in the middle is text", QByteArray("\xFF\xFEx\0", 4), TextDecoder::Encoding::Utf16LE,
         QString(QChar(0xFEFF)) + QStringLiteral("x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TextDecoder decoder;
        // With false, UTF-8 continuation bytes or a low surrogate at the front are dropped as the
        // rest of a cut character, and a byte order mark is kept as U+FEFF.
        decoder.restart(c.encoding, false);
        // Fed a byte at a time: the drop waits until it can decide.
        QString text;
        // For the low surrogate DE00, the first byte, 00, could also begin an ordinary character;
        // only the second one decides.
        for (const char byte : c.bytes)
            text += decoder.decode(QByteArrayView(&byte, 1));
        // There is no flush before this, so the whole text must have come out of decode by itself.
        EXPECT_EQ(text, c.text);
    }
}

TEST(TextDecoder, ACarriageReturnAtTheEndWaitsForTheNextRead)
{
    TextDecoder decoder;
    EXPECT_EQ(decoder.decode("line\r"), QStringLiteral("line"));
    // The LF completes the CR held from the read before, and the two give one break. The new CR at
    // the end is held in turn.
    EXPECT_EQ(decoder.decode("\nnext\r"), QStringLiteral("\nnext"));
    // No LF follows this time, so the held CR is a break of its own and comes before the new text.
    EXPECT_EQ(decoder.decode("after"), QStringLiteral("\nafter"));
    // Nothing is held now, so flush adds no break.
    EXPECT_EQ(decoder.flush(), QString());
    EXPECT_EQ(decoder.decode("end\r"), QStringLiteral("end"));
    // With no read to come, the held CR is given as a line end rather than lost.
    EXPECT_EQ(decoder.flush(), QStringLiteral("\n"));
}
