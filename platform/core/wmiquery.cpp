/*
 * Answers WMI-style calls for two kinds of target: this machine, whose instances the classes code
 * supplies, and nodes of the network folder, whose instances are built from ini sections.
 * Service::connect settles which it is and stores an error, the local flag or the node's name and
 * domain, and later calls test that state first. A query is cut into tokens, parsed and checked
 * against the known classes before its conditions filter what instancesOf returns. An instance
 * remembers the section it came from, which execMethod needs to change a lease. Values travel as
 * Property objects, texts with a type, and failures as 32-bit codes with a message.
 */
#include "platform/core/wmiquery.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

#include <arpa/inet.h>

#include "platform/core/beneath.h"
#include "platform/core/net.h"
#include "platform/core/network.h"
#include "platform/core/winerror.h"
#include "platform/core/wmiclasses.h"

namespace platform::wmi {

namespace {

// The upper 16 bits that mark a wrapped Win32 error; the lower 16 hold the error itself, so error
// 5 is 0x80070005.
constexpr quint32 kWin32Facility = 0x80070000;
// Codes with this upper half are reported by Error::number as their low 16 bits alone.
constexpr quint32 kRuntimeFacility = 0x800A0000;
// The longest sleep, in milliseconds, between two calls of the yield function while connect waits.
constexpr qint64 kSliceMs = 100;

struct CodeText {
    quint32 code;
    const char* text;
};

// The texts of the WMI result codes the service gives.
constexpr CodeText kTexts[] = {
    {hresult::Failed, "Generic failure"},
    {hresult::NotFound, "Not found"},
    {0x80041003, "Access denied"},
    {0x80041005, "Type mismatch"},
    {0x80041008, "Invalid parameter"},
    {hresult::NotSupported, "Not supported"},
    {hresult::InvalidClass, "Invalid class"},
    {hresult::InvalidQuery, "Invalid query"},
    {hresult::InvalidMethod, "Invalid method"},
    {hresult::NoSuchProperty, "Object doesn't support this property or method"},
};

// The computer name of a target: without its two leading backslashes.
QString hostOf(const QString& target)
{
    // Only a leading pair is removed. Any backslash left over makes connect refuse the name.
    return target.startsWith(QStringLiteral("\\\\")) ? target.mid(2) : target;
}

bool isIpv4(const QString& text)
{
    // An empty text passes this test, but inet_pton then refuses it, as it does "10.0.0" with its
    // three parts.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == u'.'; });
    in_addr address{};
    return plain && ::inet_pton(AF_INET, text.toLatin1().constData(), &address) == 1;
}

bool isLocalName(const QString& host)
{
    // Knows this machine by name and by the one loopback address. Its other addresses are compared
    // in connect, after the nodes have been searched.
    return host == u"." || host == u"127.0.0.1" || QString::compare(host, u"localhost", Qt::CaseInsensitive) == 0 ||
           QString::compare(host, net::computerName(), Qt::CaseInsensitive) == 0;
}

std::optional<network::Node> nodeByAddress(const QString& address)
{
    // Compares addresses as text, so a node's address has to be spelled just like the target. If
    // two nodes share one, the first in folder order is taken.
    for (const network::Domain& domain : network::domains())
        for (const network::Node& node : network::nodes(domain.name))
            if (node.address == address)
                return node;
    return std::nullopt;
}

const network::IniSection* nodeSection(const QList<network::IniSection>& sections)
{
    // The pointer returned leads into the caller's list and is valid only while that list lives
    // unchanged.
    for (const network::IniSection& section : sections)
        if (QString::compare(section.name, u"node", Qt::CaseInsensitive) == 0)
            return &section;
    return nullptr;
}

// A number written in decimal or, with 0x, in hexadecimal.
std::optional<quint32> readCode(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    bool ok = false;
    // Decimal goes through a signed 64-bit number so that the negative form of a code works as
    // well: -2147217405 and 0x80041003 give the same value. Zero and unreadable text both count as
    // no code.
    const quint32 code = text->startsWith(u"0x", Qt::CaseInsensitive) ? text->mid(2).toUInt(&ok, 16)
                                                                       : static_cast<quint32>(text->toLongLong(&ok));
    return ok && code != 0 ? std::optional<quint32>(code) : std::nullopt;
}

// Why a node's WMI service cannot be reached now, if it cannot.
std::optional<Error> nodeFailure(const network::Node& node, const QList<network::IniSection>& sections)
{
    // The order sets which reason is shown: a node's own connect error comes before plain offline,
    // and wmi_error counts only for a node that is online.
    if (node.connectError != 0)
        return Error::fromWin32(node.connectError);
    if (!node.online)
        return Error::fromCode(hresult::RpcServerUnavailable);
    if (const network::IniSection* section = nodeSection(sections))
        if (const std::optional<quint32> code = readCode(section->value(QStringLiteral("wmi_error"))))
            return Error::fromCode(*code);
    return std::nullopt;
}

// The section name's class: "Win32_X.2" and "Win32_X" both give "Win32_X".
QString sectionClass(const QString& sectionName)
{
    const qsizetype dot = sectionName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return sectionName;
    const QString suffix = sectionName.mid(dot + 1);
    // The test for an empty suffix is needed because all_of is true for an empty range; "Win32_X."
    // therefore keeps its dot and matches no class named "Win32_X".
    const bool numbered = !suffix.isEmpty() && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
        return c.isDigit();
    });
    return numbered ? sectionName.left(dot) : sectionName;
}

QList<Instance> nodeInstances(const QList<network::IniSection>& sections, const QString& className)
{
    QList<Instance> instances;
    for (const network::IniSection& section : sections) {
        if (QString::compare(sectionClass(section.name), className, Qt::CaseInsensitive) != 0)
            continue;
        // The full section name, such as "Win32_X.2", goes into the instance so that execMethod
        // can later find the same section. Instances keep the order of the sections in the file.
        Instance instance(className, section.name);
        for (const auto& [key, value] : section.entries) {
            // Keys with a dot are the service's own (kept lease values); the
            // first of two equal keys counts.
            if (key.contains(QLatin1Char('.')) || instance.property(key).isReadable())
                continue;
            // The ini value is plain text; the class and key decide which type of property it
            // becomes.
            instance.set(key, classes::fromIniText(className, key, value));
        }
        instances.append(instance);
    }
    return instances;
}

// A WQL query of the form "select * from CLASS [where PROP=VALUE [and ...]]".
struct Condition {
    // The kind tells which of the three value fields below counts; the other two keep their
    // defaults.
    enum class Kind { Boolean, Integer, Text };
    QString property;
    Kind kind = Kind::Text;
    QString text;
    qint64 integer = 0;
    bool boolean = false;
};

struct ParsedQuery {
    QString className;
    // Joined by "and"; an empty list lets each instance through.
    QList<Condition> conditions;
};

struct Token {
    // Keywords, class names, property names and true or false all arrive as Word; the parser tells
    // them apart by position. Text holds the content without its quotes.
    enum class Kind { Word, Number, Text, Star, Equals };
    Kind kind;
    QString text;
};

// Cuts the query into tokens without judging their order. A character outside the grammar, such as
// a comma or "<", or a quote that is never closed, makes the whole query invalid; an empty query
// gives an empty list, which parseQuery refuses.
std::optional<QList<Token>> tokenize(const QString& query)
{
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype size = query.size();
    while (i < size) {
        const QChar c = query[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'*') {
            tokens.append({Token::Kind::Star, QStringLiteral("*")});
            ++i;
        } else if (c == u'=') {
            tokens.append({Token::Kind::Equals, QStringLiteral("=")});
            ++i;
        } else if (c == u'\'' || c == u'"') {
            // The text ends at the next quote of the same kind, so the other kind may appear
            // inside; there is no escape. In Name='ab' the quotes are at 5 and 8, and the two
            // characters from 6 are taken.
            const qsizetype end = query.indexOf(c, i + 1);
            if (end < 0)
                return std::nullopt;
            tokens.append({Token::Kind::Text, query.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c.isDigit() || ((c == u'-' || c == u'+') && i + 1 < size && query[i + 1].isDigit())) {
            qsizetype end = i + 1;
            while (end < size && query[end].isDigit())
                ++end;
            tokens.append({Token::Kind::Number, query.mid(i, end - i)});
            i = end;
        } else if (c.isLetter() || c == u'_') {
            qsizetype end = i + 1;
            while (end < size && (query[end].isLetterOrNumber() || query[end] == u'_'))
                ++end;
            tokens.append({Token::Kind::Word, query.mid(i, end - i)});
            i = end;
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

bool isWord(const QList<Token>& tokens, qsizetype at, const char* word)
{
    // The bounds test comes first, so callers may pass an index past the end and get false.
    return at < tokens.size() && tokens[at].kind == Token::Kind::Word &&
           QString::compare(tokens[at].text, QLatin1String(word), Qt::CaseInsensitive) == 0;
}

std::optional<Condition> condition(const QList<Token>& tokens, qsizetype at)
{
    // A condition takes exactly three tokens: name, equals sign and value. The size test must come
    // before the tokens are read.
    if (at + 2 >= tokens.size() || tokens[at].kind != Token::Kind::Word || tokens[at + 1].kind != Token::Kind::Equals)
        return std::nullopt;
    Condition result;
    result.property = tokens[at].text;
    const Token& value = tokens[at + 2];
    switch (value.kind) {
    case Token::Kind::Word:
        // An unquoted word is a valid value only if it is true or false; Name=abc fails,
        // Name='abc' does not.
        if (QString::compare(value.text, u"true", Qt::CaseInsensitive) == 0)
            result.boolean = true;
        else if (QString::compare(value.text, u"false", Qt::CaseInsensitive) != 0)
            return std::nullopt;
        result.kind = Condition::Kind::Boolean;
        return result;
    case Token::Kind::Number: {
        bool ok = false;
        // A number too large for 64 bits fails the conversion and makes the query invalid instead
        // of being cut down.
        result.integer = value.text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        result.kind = Condition::Kind::Integer;
        return result;
    }
    case Token::Kind::Text:
        result.kind = Condition::Kind::Text;
        result.text = value.text;
        return result;
    case Token::Kind::Star:
    case Token::Kind::Equals:
        break;
    }
    return std::nullopt;
}

std::optional<ParsedQuery> parseQuery(const QString& query)
{
    const std::optional<QList<Token>> tokens = tokenize(query);
    // The size test stands before the accesses to tokens 1 to 3, and evaluation stops at the first
    // failure, so a short query never reads past the end.
    if (!tokens || !isWord(*tokens, 0, "select") || tokens->size() < 4 || (*tokens)[1].kind != Token::Kind::Star ||
        !isWord(*tokens, 2, "from") || (*tokens)[3].kind != Token::Kind::Word)
        return std::nullopt;
    ParsedQuery parsed;
    parsed.className = (*tokens)[3].text;
    qsizetype at = 4;
    if (at == tokens->size())
        return parsed;
    if (!isWord(*tokens, at, "where"))
        return std::nullopt;
    // At the top of each round "at" is on "where" or "and", and the condition starts one further.
    // The step of 4 covers that keyword and three tokens: with two conditions "at" goes from 4 to
    // 8 to 12, the token count.
    do {
        const std::optional<Condition> next = condition(*tokens, at + 1);
        if (!next)
            return std::nullopt;
        parsed.conditions.append(*next);
        at += 4;
    } while (isWord(*tokens, at, "and"));
    // Leftover tokens, such as an "or" part, make the query invalid rather than being ignored.
    if (at != tokens->size())
        return std::nullopt;
    return parsed;
}

bool matches(const Instance& instance, const Condition& condition)
{
    const Property value = instance.property(condition.property);
    // A property that is missing, null or an array matches no condition.
    if (!value.hasValue() || value.isArray())
        return false;
    switch (condition.kind) {
    case Condition::Kind::Boolean:
        // An empty optional never equals a plain value, so comparing a property of another type is
        // a mismatch and not an error. The same holds for integers below.
        return value.toBoolean() == condition.boolean;
    case Condition::Kind::Integer:
        return value.toInteger() == condition.integer;
    case Condition::Kind::Text:
        // Text conditions compare the printed form whatever the type: 'true' in quotes matches a
        // Boolean "True", and '5' matches the integer 5.
        return QString::compare(value.text(), condition.text, Qt::CaseInsensitive) == 0;
    }
    return false;
}

QueryResult failure(const Error& error)
{
    QueryResult result;
    result.error = error;
    return result;
}

}  // namespace

// Error

qint32 Error::number() const
{
    // Runtime errors come out as small positive numbers, for example 0x800A01B6 as 438. Other
    // codes are returned as signed 32-bit values, so 0x80041003 becomes -2147217405.
    if ((code & 0xFFFF0000) == kRuntimeFacility)
        return static_cast<qint32>(code & 0xFFFF);
    return static_cast<qint32>(code);
}

Error Error::fromCode(quint32 code)
{
    // Wrapped Win32 errors take their text from the error table by their low half; the WMI texts
    // are searched only for other codes.
    if ((code & 0xFFFF0000) == kWin32Facility)
        return {code, winerror::text(static_cast<int>(code & 0xFFFF))};
    for (const CodeText& entry : kTexts)
        if (entry.code == code)
            return {code, QString::fromLatin1(entry.text)};
    // Padding to eight digits keeps the form uniform: 0x1F shows as "Error 0x0000001F".
    return {code, QStringLiteral("Error 0x%1").arg(QString::number(code, 16).toUpper().rightJustified(8, u'0'))};
}

Error Error::fromWin32(int win32Error)
{
    // The mask keeps a large error number from spilling into the facility bits. Error 53 gives
    // 0x80070035.
    return {kWin32Facility | (static_cast<quint32>(win32Error) & 0xFFFF), winerror::text(win32Error)};
}

// Property

Property Property::null(CimType type, bool array)
{
    // A null property still has its type and array flag, but no texts.
    Property property;
    property.state_ = State::Null;
    property.type_ = type;
    property.array_ = array;
    return property;
}

// The shared base of the builders below. A single value must come with exactly one text, because
// toInteger and toBoolean give nothing otherwise.
Property Property::fromTexts(CimType type, bool array, const QStringList& texts)
{
    Property property;
    property.state_ = State::Value;
    property.type_ = type;
    property.array_ = array;
    property.texts_ = texts;
    return property;
}

Property Property::string(const QString& value)
{
    return fromTexts(CimType::String, false, {value});
}

Property Property::boolean(bool value)
{
    // The spelling matters: toBoolean takes exactly "True" as true and reads other text as false.
    return fromTexts(CimType::Boolean, false, {value ? QStringLiteral("True") : QStringLiteral("False")});
}

Property Property::integer(qint64 value)
{
    return fromTexts(CimType::Integer, false, {QString::number(value)});
}

Property Property::dateTime(const QString& value)
{
    // The text is stored unchecked; callers pass what toDateTimeText produces.
    return fromTexts(CimType::DateTime, false, {value});
}

Property Property::strings(const QStringList& values)
{
    return fromTexts(CimType::String, true, values);
}

Property Property::integers(const QList<qint64>& values)
{
    QStringList texts;
    for (qint64 value : values)
        texts.append(QString::number(value));
    return fromTexts(CimType::Integer, true, texts);
}

QString Property::text() const
{
    // A single value comes out as it is, and an array with semicolons between its elements, such
    // as "1;2".
    return elements().join(QLatin1Char(';'));
}

std::optional<qint64> Property::toInteger() const
{
    // Nothing is converted between types: a string property holding "5" gives nullopt here.
    if (!hasValue() || array_ || type_ != CimType::Integer || texts_.size() != 1)
        return std::nullopt;
    bool ok = false;
    const qint64 value = texts_.first().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<bool> Property::toBoolean() const
{
    if (!hasValue() || array_ || type_ != CimType::Boolean || texts_.size() != 1)
        return std::nullopt;
    return texts_.first() == u"True";
}

// Instance

Instance::Instance(const QString& className, const QString& section) : className_(className), section_(section) {}

Property Instance::property(const QString& name) const
{
    for (const auto& [key, value] : properties_)
        if (QString::compare(key, name, Qt::CaseInsensitive) == 0)
            return value;
    // An unknown name gives a default-constructed property, not one made by Property::null.
    return {};
}

QStringList Instance::propertyNames() const
{
    QStringList names;
    for (const auto& entry : properties_)
        names.append(entry.first);
    return names;
}

void Instance::set(const QString& name, const Property& value)
{
    // Names are unique without regard to case. Setting an existing one replaces its value but
    // keeps its position and first spelling.
    for (auto& entry : properties_)
        if (QString::compare(entry.first, name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    properties_.append({name, value});
}

// Service

Service Service::connect(const QString& target, const Yield& yield)
{
    Service service;
    const QString host = hostOf(target);
    if (isLocalName(host)) {
        service.local_ = true;
        return service;
    }

    std::optional<network::Node> node;
    // An empty host, or one that still holds a slash or backslash, is not looked up and ends as an
    // unreachable server.
    if (!host.isEmpty() && !host.contains(QLatin1Char('\\')) && !host.contains(QLatin1Char('/')))
        node = isIpv4(host) ? nodeByAddress(host) : network::findNode(host);
    if (!node) {
        // Nodes were searched first, so a node that claims one of this machine's own addresses is
        // preferred to the local machine.
        if (isIpv4(host) && classes::localAddresses().contains(host)) {
            service.local_ = true;
            return service;
        }
        service.error_ = Error::fromCode(hresult::RpcServerUnavailable);
        return service;
    }

    const QList<network::IniSection> sections = network::nodeSections(*node);
    qint64 delayMs = 0;
    // A missing or unreadable delay converts to 0, and the wait is skipped.
    if (const network::IniSection* section = nodeSection(sections))
        delayMs = section->value(QStringLiteral("wmi_delay_ms")).value_or(QString()).toLongLong();
    if (delayMs > 0) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < delayMs) {
            // Sleeps for the time left but at most one slice: a delay of 250 ms is waited in about
            // 100, 100 and 50. The lower bound of 1 matters when time runs out between the loop
            // test and this line, since a negative rest would turn into a huge unsigned sleep.
            QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(delayMs - waited.elapsed(), 1, kSliceMs)));
            // Called after each slice with the milliseconds waited so far, so the caller can do
            // other work during a long delay.
            if (yield)
                yield(waited.elapsed());
        }
    }

    // Set after the wait, so a failing node also takes its delay before it reports. The error is
    // final for this Service; a new connect is needed to try again.
    service.error_ = nodeFailure(*node, sections);
    service.nodeName_ = node->name;
    service.nodeDomain_ = node->domain;
    return service;
}

std::optional<network::Node> Service::currentNode() const
{
    // Only the name and domain are kept from connect, and the node is looked up by them, so its
    // present state is seen. A node that was removed gives nullopt.
    for (const network::Node& node : network::nodes(nodeDomain_))
        if (node.name == nodeName_)
            return node;
    return std::nullopt;
}

QueryResult Service::instancesOf(const QString& className) const
{
    if (error_)
        return failure(*error_);
    // The instances are made with the class name known() returns, not with the caller's spelling.
    const std::optional<QString> known = classes::known(className);
    if (!known)
        return failure(Error::fromCode(hresult::InvalidClass));
    QueryResult result;
    if (local_) {
        result.instances = classes::localInstances(*known);
        return result;
    }

    // The node is read anew for every call: it may have gone offline since.
    const std::optional<network::Node> node = currentNode();
    if (!node)
        return failure(Error::fromCode(hresult::RpcServerUnavailable));
    const QList<network::IniSection> sections = network::nodeSections(*node);
    // With an error the instance list stays empty; the two are never filled together for a node.
    result.error = nodeFailure(*node, sections);
    if (!result.error)
        result.instances = nodeInstances(sections, *known);
    return result;
}

QueryResult Service::execQuery(const QString& query) const
{
    if (error_)
        return failure(*error_);
    const std::optional<ParsedQuery> parsed = parseQuery(query);
    if (!parsed)
        return failure(Error::fromCode(hresult::InvalidQuery));
    if (!classes::known(parsed->className))
        return failure(Error::fromCode(hresult::InvalidClass));
    // A property the class does not have makes the query invalid, rather than giving an empty
    // result.
    for (const Condition& condition : parsed->conditions)
        if (!classes::propertyType(parsed->className, condition.property))
            return failure(Error::fromCode(hresult::InvalidQuery));

    QueryResult result = instancesOf(parsed->className);
    // An instance stays only if each condition matches. After an error in instancesOf the list is
    // empty, so this does nothing and the error is passed on.
    result.instances.removeIf([&](const Instance& instance) {
        return !std::all_of(parsed->conditions.begin(), parsed->conditions.end(),
                            [&](const Condition& condition) { return matches(instance, condition); });
    });
    return result;
}

MethodResult Service::execMethod(const Instance& instance, const QString& method, const Yield& yield) const
{
    MethodResult result;
    if (error_) {
        result.error = error_;
        return result;
    }
    const bool release = QString::compare(method, u"ReleaseDHCPLease", Qt::CaseInsensitive) == 0;
    const bool renew = QString::compare(method, u"RenewDHCPLease", Qt::CaseInsensitive) == 0;
    // Only the two lease methods on the adapter configuration class go further. This test comes
    // before the local one, so an unknown method is an error on this machine too.
    if ((!release && !renew) ||
        QString::compare(instance.className(), classes::NetworkAdapterConfiguration, Qt::CaseInsensitive) != 0) {
        result.error = Error::fromCode(hresult::InvalidMethod);
        return result;
    }
    if (local_) {
        // This machine's network configuration is never changed.
        result.returnValue = methodresult::NotSupportedOnPlatform;
        return result;
    }

    const std::optional<network::Node> node = currentNode();
    if (!node) {
        result.error = Error::fromCode(hresult::RpcServerUnavailable);
        return result;
    }
    // Checked again because the node may have failed since connect, or since the instance was
    // read.
    result.error = nodeFailure(*node, network::nodeSections(*node));
    if (result.error)
        return result;
    // Without a section name there is no place in node.ini to which the lease change could apply.
    if (instance.section().isEmpty()) {
        result.error = Error::fromCode(hresult::NotFound);
        return result;
    }
    // node.ini is read and replaced beneath the node's folder held open:
    // never through a link that leads out of it.
    beneath::Folder folder;
    // Zero means the folder is open; other values are Win32 errors. The folder object has to live
    // until changeLease returns.
    if (const int error = network::openNodeFolder(*node, &folder)) {
        result.error = Error::fromWin32(error);
        return result;
    }
    // The flag is true for release and false for renew, the only two methods that get this far.
    return classes::changeLease(folder, node->folder, instance.section(), release, yield);
}

QString toDateTimeText(const QDateTime& when)
{
    // The offset is written in minutes, with its sign apart and three digits: half a second at
    // five hours behind UTC ends in ".500000-300". The format pads milliseconds with three zeros
    // to fill the six places of microseconds.
    const int offsetMinutes = when.offsetFromUtc() / 60;
    return when.toString(QStringLiteral("yyyyMMddHHmmss.zzz000")) + (offsetMinutes < 0 ? u'-' : u'+') +
           QStringLiteral("%1").arg(std::abs(offsetMinutes), 3, 10, QLatin1Char('0'));
}

}  // namespace platform::wmi
