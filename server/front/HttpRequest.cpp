/*
 * Decoding helpers behind HttpRequest: decodeForm splits urlencoded text into name/value pairs and
 * percent-decodes each side through decodeComponent, while hasQueryKey looks up a query name
 * regardless of case.
 */
#include "HttpRequest.h"

#include <QByteArray>

namespace sim {

namespace {

// Value of one hex digit in either case, or -1 for any other character, which tells
// decodeComponent whether a '%' starts a valid escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

/// A "%" without two hex digits after it is kept as it stands rather than dropped.
QString decodeComponent(std::string_view text)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(text.size()));
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes.append(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    return QString::fromUtf8(bytes);
}

} // namespace

bool HttpRequest::hasQueryKey(QStringView name) const
{
    // QMap orders its keys case-sensitively, so a case-insensitive match needs this linear scan.
    for (auto it = query.keyBegin(); it != query.keyEnd(); ++it) {
        if (it->compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QMap<QString, QString> HttpRequest::decodeForm(std::string_view text)
{
    QMap<QString, QString> fields;
    while (!text.empty()) {
        const size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        // Empty pairs, as in "a=1&&b=2" or after a trailing '&', are skipped.
        if (pair.empty()) {
            continue;
        }
        const size_t equals = pair.find('=');
        const QString name = decodeComponent(pair.substr(0, equals));
        // A pair without '=' ("flag") gets an empty value.
        const QString value = equals == std::string_view::npos ? QString() : decodeComponent(pair.substr(equals + 1));
        // For a repeated name the first value counts.
        if (!fields.contains(name)) {
            fields.insert(name, value);
        }
    }
    return fields;
}

} // namespace sim
