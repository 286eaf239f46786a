// The hosts of the endpoints that a sample shows.
#include "quorvane/monitors/netstat/endpoint.h"

namespace monitors::netstat {

QString EndpointHost(const QString& endpoint)
{
    const QString text = endpoint.trimmed();
    if (text.startsWith(QLatin1Char('['))) {
        // An IPv6 address is bracketed, its port after the closing bracket.
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close > 0)
            return text.mid(1, close - 1);
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return (colon < 0 ? text : text.left(colon)).trimmed();
}

bool IsSafeHost(const QString& host)
{
    if (host.isEmpty() || host.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                             u == '.' || u == '-' || u == '_' || u == ':' || u == '%' || u == '[' || u == ']';
        if (!allowed)
            return false;
    }
    return true;
}

}  // namespace monitors::netstat
