/*
 * Each read first matches the whole text against an anchored pattern of the type's lexical form
 * and only then converts, assigning the value on success alone; describe() supplies the wording
 * that JsonReader and ParameterParser put after "is not".
 */
#include "ValueText.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace NS_tools {

namespace {
bool matches(const QString &text, const QString &pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}
} // namespace

bool ValueText::read(const QString &text, QString &value)
{
    value = text;
    return true;
}

bool ValueText::read(const QString &text, qint32 &value)
{
    // toInt alone would also take surrounding blanks.
    if (!matches(text, u"[+-]?[0-9]+"_s)) {
        return false;
    }
    bool ok = false;
    // The pattern does not bound the length: "2147483648" matches but overflows toInt, so ok is
    // false and the value is left alone.
    const qint32 parsed = text.toInt(&ok);
    if (ok) {
        value = parsed;
    }
    return ok;
}

bool ValueText::read(const QString &text, quint32 &value)
{
    // No minus sign is allowed, so "-0" is refused as well.
    if (!matches(text, u"\\+?[0-9]+"_s)) {
        return false;
    }
    bool ok = false;
    const quint32 parsed = text.toUInt(&ok);
    if (ok) {
        value = parsed;
    }
    return ok;
}

bool ValueText::read(const QString &text, bool &value)
{
    // Exactly these four spellings are taken; "True" or "yes" returns false.
    if (text == "true"_L1 || text == "1"_L1) {
        value = true;
    } else if (text == "false"_L1 || text == "0"_L1) {
        value = false;
    } else {
        return false;
    }
    return true;
}

bool ValueText::read(const QString &text, NS_service::TXSDecimal &value)
{
    // Accepts "12", "12." and ".5"; an exponent such as "1e3" and surrounding blanks are refused.
    if (!matches(text, u"[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)"_s)) {
        return false;
    }
    value = NS_service::TXSDecimal(text);
    return true;
}

bool ValueText::read(const QString &text, NS_service::TXSDateTime &value)
{
    // Qt also reads a bare date as midnight; the wire type wants the time written out.
    if (!matches(text,
                 u"-?[0-9]{4,}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?(Z|[+-][0-9]{2}:[0-9]{2})?"_s)) {
        return false;
    }
    const NS_service::TXSDateTime parsed(text);
    // The pattern only counts digits, so text that matches is still refused when the parsed value
    // does not give a valid local date and time.
    if (!parsed.toLocalDateTime().isValid()) {
        return false;
    }
    value = parsed;
    return true;
}

bool ValueText::read(const QString &text, QByteArray &value)
{
    // AbortOnBase64DecodingErrors makes characters outside the base64 alphabet fail the decode
    // instead of being skipped.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return false;
    }
    value = std::move(decoded.decoded);
    return true;
}

bool ValueText::read(const QString &text, NS_service::XmlFragment &value)
{
    value.xml = text;
    return true;
}

QString ValueText::describe(const QString &)
{
    return u"text"_s;
}

QString ValueText::describe(qint32)
{
    return u"a 32-bit integer"_s;
}

QString ValueText::describe(quint32)
{
    return u"an unsigned 32-bit integer"_s;
}

QString ValueText::describe(bool)
{
    return u"true, false, 1 or 0"_s;
}

QString ValueText::describe(const NS_service::TXSDecimal &)
{
    return u"a decimal number such as 12.50"_s;
}

QString ValueText::describe(const NS_service::TXSDateTime &)
{
    return u"a date and time such as 2024-01-31T09:30:00"_s;
}

QString ValueText::describe(const QByteArray &)
{
    return u"base64 text"_s;
}

QString ValueText::describe(const NS_service::XmlFragment &)
{
    return u"XML text"_s;
}

} // namespace NS_tools
