/*
 * Appends JSON text to m_out: the writeScalar overloads emit leaves, and open, next and close keep
 * m_depth so each member or item sits on its own line, four spaces deeper per level. A record or
 * list is written as open, then next before each entry, then close with the entry count.
 */
#include "JsonWriter.h"

namespace NS_tools {

void JsonWriter::writeScalar(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    m_out += '"';
    // Escapes byte by byte over the UTF-8; bytes of multibyte characters are 0x80 or above as
    // unsigned, so they reach the pass-through branch.
    for (const char c : utf8) {
        switch (c) {
        case '"':
            m_out += "\\\"";
            break;
        case '\\':
            m_out += "\\\\";
            break;
        case '\b':
            m_out += "\\b";
            break;
        case '\f':
            m_out += "\\f";
            break;
        case '\n':
            m_out += "\\n";
            break;
        case '\r':
            m_out += "\\r";
            break;
        case '\t':
            m_out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                m_out += "\\u00";
                m_out += QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            } else {
                m_out += c; // UTF-8 passes through, so Chinese text stays readable
            }
        }
    }
    m_out += '"';
}

void JsonWriter::writeScalar(qint32 value)
{
    m_out += QByteArray::number(value);
}

void JsonWriter::writeScalar(quint32 value)
{
    m_out += QByteArray::number(value);
}

void JsonWriter::writeScalar(bool value)
{
    m_out += value ? "true" : "false";
}

void JsonWriter::writeScalar(const NS_service::TXSDecimal &value)
{
    writeScalar(value.text());
}

void JsonWriter::writeScalar(const NS_service::TXSDateTime &value)
{
    writeScalar(value.text());
}

void JsonWriter::writeScalar(const QByteArray &value)
{
    writeScalar(QString::fromLatin1(value.toBase64()));
}

void JsonWriter::writeScalar(const NS_service::XmlFragment &value)
{
    writeScalar(value.xml);
}

void JsonWriter::open(char bracket)
{
    m_out += bracket;
    ++m_depth;
}

void JsonWriter::next(int index)
{
    if (index > 0) {
        m_out += ',';
    }
    m_out += '\n';
    m_out += QByteArray(m_depth * 4, ' ');
}

void JsonWriter::close(char bracket, int count)
{
    // Depth drops before the indent so the bracket lines up with its opening line; with a count of
    // 0 no newline is written, so an empty list is [].
    --m_depth;
    if (count > 0) {
        m_out += '\n';
        m_out += QByteArray(m_depth * 4, ' ');
    }
    m_out += bracket;
}

} // namespace NS_tools
