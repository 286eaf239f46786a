// The DHCP lease methods on a node's data: they edit the adapter's section of
// its node.ini, keeping every other line of the file as it stands.

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/core/beneath.h"
#include "platform/core/filewrite.h"
#include "platform/core/network.h"
#include "platform/core/winerror.h"
#include "platform/core/wmiclasses.h"

namespace platform::wmi::classes {

namespace {

// What a release empties, and what it empties it to.
struct Leased {
    const char* property;
    const char* released;
};
constexpr Leased kLeased[] = {
    {"IPAddress", "0.0.0.0"},          {"IPSubnet", "0.0.0.0"},           {"DefaultIPGateway", "(null)"},
    {"DHCPServer", "(null)"},          {"DHCPLeaseObtained", "(null)"},   {"DHCPLeaseExpires", "(null)"},
};

const QString kKeptPrefix = QStringLiteral("released.");

// The lines of an INI file as bytes, with one section's keys to read and
// change. Only the lines of the keys changed are rewritten: every other byte
// of the file (text in any encoding, binary data, each line's own end) is
// written back as it was read.
class IniText {
public:
    // Takes the file's bytes.
    void take(const QByteArray& bytes)
    {
        QByteArrayView rest(bytes);
        if (rest.startsWith("\xEF\xBB\xBF")) {
            bom_ = rest.first(3).toByteArray();
            rest = rest.sliced(3);
        }
        lines_.clear();
        for (;;) {
            const qsizetype newline = rest.indexOf('\n');
            if (newline < 0) {
                lines_.append({rest.toByteArray(), QByteArray()});
                break;
            }
            const bool cr = newline > 0 && rest[newline - 1] == '\r';
            lines_.append({rest.first(newline - (cr ? 1 : 0)).toByteArray(), cr ? QByteArray("\r\n") : QByteArray("\n")});
            rest = rest.sliced(newline + 1);
        }
        crlf_ = bytes.contains("\r\n");
    }

    QByteArray bytes() const
    {
        QByteArray all = bom_;
        for (const Line& line : lines_)
            all += line.text + line.end;
        return all;
    }

    // Chooses the section the key operations work on: the one section of
    // that name. Sections are told as the file's readers tell them, so that
    // the section chosen is the one they read.
    enum class Found { One, None, Several };
    Found selectSection(const QString& name)
    {
        std::optional<qsizetype> first;
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            if (!isHeader(i) || QString::compare(headerName(i), name, Qt::CaseInsensitive) != 0)
                continue;
            if (first)
                return Found::Several;
            first = i;
        }
        if (!first)
            return Found::None;
        begin_ = *first + 1;
        end_ = begin_;
        while (end_ < lines_.size() && !isHeader(end_))
            ++end_;
        return Found::One;
    }

    std::optional<QByteArray> value(const QString& key) const
    {
        const qsizetype at = find(key);
        return at < 0 ? std::nullopt : std::optional<QByteArray>(valueAt(at));
    }

    bool hasKeyStartingWith(const QString& prefix) const
    {
        for (qsizetype i = begin_; i < end_; ++i)
            if (isKey(i) && keyAt(i).startsWith(prefix, Qt::CaseInsensitive))
                return true;
        return false;
    }

    // Sets a key's value: a key the section has keeps its line but for the
    // value (the blanks around it, and whatever else follows it, stay); a new
    // key goes after the section's last key.
    void set(const QString& key, const QByteArray& value)
    {
        if (const qsizetype at = find(key); at >= 0) {
            QByteArray& text = lines_[at].text;
            const Span span = valueSpan(text);
            text = text.left(span.begin) + value + text.mid(span.end);
            return;
        }
        // After the section's last key, so that blank lines and comments
        // before the next section stay with it.
        qsizetype insertAt = begin_;
        for (qsizetype i = begin_; i < end_; ++i)
            if (isKey(i))
                insertAt = i + 1;
        Line line{key.toUtf8() + '=' + value, QByteArray(crlf_ ? "\r\n" : "\n")};
        // A key on the file's last line, which has no line end: the line end
        // goes before the new key, and the file still ends without one.
        if (insertAt > 0 && lines_[insertAt - 1].end.isEmpty())
            std::swap(lines_[insertAt - 1].end, line.end);
        lines_.insert(insertAt, line);
        ++end_;
    }

    void remove(const QString& key)
    {
        const qsizetype at = find(key);
        if (at < 0)
            return;
        // The file's last line: the line before it becomes the last, as it was
        // before the key was added after it.
        if (lines_[at].end.isEmpty() && at > 0)
            lines_[at - 1].end.clear();
        lines_.removeAt(at);
        --end_;
    }

private:
    struct Line {
        QByteArray text;  // without its line end
        QByteArray end;   // "\r\n", "\n", or nothing on the last line
    };

    // A section's header, and its name, as the readers of node.ini
    // (network::readIni) take them: the line as text, trimmed.
    bool isHeader(qsizetype i) const
    {
        const QByteArray& text = lines_[i].text;
        if (!text.contains('[') || !text.contains(']'))
            return false;
        const QString line = QString::fromUtf8(text).trimmed();
        return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
    }
    QString headerName(qsizetype i) const
    {
        const QString line = QString::fromUtf8(lines_[i].text).trimmed();
        return line.mid(1, line.size() - 2).trimmed();
    }
    bool isKey(qsizetype i) const
    {
        const QByteArray line = lines_[i].text.trimmed();
        return !line.startsWith(';') && !line.startsWith('#') && line.indexOf('=') > 0;
    }
    QString keyAt(qsizetype i) const
    {
        const QByteArray& text = lines_[i].text;
        return QString::fromUtf8(text.left(text.indexOf('=')).trimmed());
    }
    // Where a key line's value stands: after the '=' and the white space
    // after it, up to the white space that ends the line (blanks, a tab, a
    // vertical tab, a stray carriage return).
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    static Span valueSpan(const QByteArray& text)
    {
        const auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        Span span;
        span.begin = text.indexOf('=') + 1;
        while (span.begin < text.size() && white(text[span.begin]))
            ++span.begin;
        span.end = text.size();
        while (span.end > span.begin && white(text[span.end - 1]))
            --span.end;
        return span;
    }
    QByteArray valueAt(qsizetype i) const
    {
        const QByteArray& text = lines_[i].text;
        const Span span = valueSpan(text);
        return text.mid(span.begin, span.end - span.begin);
    }
    // The first line of the section that holds the key, or -1.
    qsizetype find(const QString& key) const
    {
        for (qsizetype i = begin_; i < end_; ++i)
            if (isKey(i) && QString::compare(keyAt(i), key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    QByteArray bom_;
    QList<Line> lines_;
    bool crlf_ = false;
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
};

// The lock that makes each change of a node's node.ini one step: its read,
// its edit and its replacement. Held on the node's folder (node.ini itself is
// replaced, not rewritten), by every change of any process, and given back
// when it goes.
class NodeLock {
public:
    ~NodeLock()
    {
        if (fd_ >= 0)
            ::close(fd_);  // and the lock with it
    }

    // Takes the lock on the node's folder; another change holds it only for
    // its read and its write, so it is waited for, with the caller's yield
    // after each slice of the wait. 0, or the Windows error of the failure
    // (the lock still held by another after a while: a sharing violation).
    int take(const beneath::Folder& node, const Yield& yield)
    {
        fd_ = ::openat(node.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            return winerror::fromErrno(errno);
        constexpr qint64 kWaitMs = 10000;
        constexpr qint64 kSliceMs = 100;
        QElapsedTimer waited;
        waited.start();
        qint64 yielded = 0;
        for (unsigned long pause = 1;; pause = std::min<unsigned long>(pause * 2, 10)) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return 0;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return winerror::fromErrno(errno);
            if (waited.elapsed() >= kWaitMs)
                return winerror::SharingViolation;
            QThread::msleep(pause);
            if (yield && waited.elapsed() - yielded >= kSliceMs) {
                yielded = waited.elapsed();
                yield(yielded);
            }
        }
    }

private:
    int fd_ = -1;
};

bool isTrue(const IniText& ini, const QString& property)
{
    const std::optional<QByteArray> text = ini.value(property);
    return text && fromIniText(NetworkAdapterConfiguration, property, QString::fromUtf8(*text)).toBoolean() == true;
}

}  // namespace

MethodResult changeLease(const beneath::Folder& node, const QString& nodeFolder, const QString& section, bool release,
                         const Yield& yield)
{
    MethodResult result;
    // Two changes of one node at a time would each write back what it read,
    // and the later would undo the earlier: one waits for the other.
    NodeLock lock;
    if (const int error = lock.take(node, yield)) {
        result.error = Error::fromWin32(error);
        return result;
    }
    // A node.ini that is no regular file or is too large is not read; one
    // that leads out of the node's folder is not even opened. Opened without
    // waiting, should it be a pipe.
    const QString nodeIni = QStringLiteral("node.ini");
    network::FileRead read;
    beneath::Fd file;
    if (const int error = beneath::openFile(node, nodeIni, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, &file)) {
        read.missing = error == ENOENT;
        read.winError = winerror::fromErrno(error);
    } else {
        read = network::readOpenFile(file.get(), nodeFolder + QLatin1Char('/') + nodeIni);
    }
    if (!read.ok()) {
        result.error = read.missing ? Error::fromCode(hresult::NotFound) : Error::fromWin32(read.winError);
        return result;
    }
    IniText ini;
    ini.take(read.bytes);
    switch (ini.selectSection(section)) {
    case IniText::Found::One: break;
    case IniText::Found::None: result.error = Error::fromCode(hresult::NotFound); return result;
    case IniText::Found::Several:
        // Which adapter is meant can't be told: none is changed.
        result.error = Error{hresult::Failed, QStringLiteral("%1/%2 holds more than one section [%3]: the adapter "
                                                             "to change can't be told from the others.")
                                                  .arg(nodeFolder, nodeIni, section)};
        return result;
    }
    if (!isTrue(ini, QStringLiteral("IPEnabled"))) {
        result.returnValue = methodresult::IpNotEnabled;
        return result;
    }
    if (!isTrue(ini, QStringLiteral("DHCPEnabled"))) {
        result.returnValue = methodresult::DhcpNotEnabled;
        return result;
    }

    const bool released = ini.hasKeyStartingWith(kKeptPrefix);
    if (release == released)  // released already, or holding its lease
        return result;
    for (const Leased& leased : kLeased) {
        const QString property = QLatin1String(leased.property);
        const QString kept = kKeptPrefix + property;
        if (release) {
            if (const std::optional<QByteArray> value = ini.value(property)) {
                ini.set(kept, *value);
                ini.set(property, QByteArray(leased.released));
            }
        } else if (const std::optional<QByteArray> value = ini.value(kept)) {
            ini.set(property, *value);
            ini.remove(kept);
        }
    }
    // A node.ini its readers would refuse is not written: the node would
    // read as offline from then on.
    const QByteArray bytes = ini.bytes();
    if (bytes.size() > network::kMaxFileSize) {
        result.error = Error{Error::fromWin32(winerror::FileTooLarge).code,
                             QStringLiteral("%1/%2 would be larger than %3 bytes, more than its readers take: it is "
                                            "left as it was.")
                                 .arg(nodeFolder, nodeIni)
                                 .arg(network::kMaxFileSize)};
        return result;
    }
    // A node.ini that could not be written is unchanged: the method fails
    // with the system's reason (a full disk: "There is not enough space on the disk.").
    if (const files::WriteResult written = files::replaceFile(node, nodeIni, bytes, files::Links::One); !written.ok())
        result.error = Error::fromWin32(written.winError());
    return result;
}

}  // namespace platform::wmi::classes
