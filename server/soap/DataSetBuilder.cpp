/*
 * Builds the data-set XML that the data-set operations return. The constructor fixes the columns.
 * Each addRow call appends one row's markup to a growing string. fragment() puts a schema
 * generated from the same columns in front of those rows and wraps them in a diffgram. escape() is
 * used for cell text and for the names and types in the schema. Rows are numbered in the order
 * addRow is called, and fragment() only reads the state, so it can be called after any number of
 * rows.
 */
#include "DataSetBuilder.h"

using namespace Qt::StringLiterals;

namespace sim {

namespace {

const QString schemaNamespace = u"http://www.w3.org/2001/XMLSchema"_s;
const QString dataNamespace = u"urn:schemas-microsoft-com:xml-msdata"_s;
const QString diffgramNamespace = u"urn:schemas-microsoft-com:xml-diffgram-v1"_s;

// The character ranges XML allows; escape() drops any code point outside them, such as most
// control characters.
bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

DataSetBuilder::DataSetBuilder(QList<Column> columns) : m_columns(std::move(columns)) {}

QString DataSetBuilder::escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Walking UCS-4 code points instead of UTF-16 units keeps a surrogate pair together, so a
    // character above U+FFFF is tested and kept as one code point.
    for (char32_t c : text.toUcs4()) {
        switch (c) {
        case U'&':
            out += u"&amp;"_s;
            break;
        case U'<':
            out += u"&lt;"_s;
            break;
        case U'>':
            out += u"&gt;"_s;
            break;
        case U'"':
            out += u"&quot;"_s;
            break;
        case U'\r':
            out += u"&#13;"_s; // a raw CR would be read back as a line feed
            break;
        default:
            // A disallowed character is dropped with no replacement, so the output can be shorter
            // than the input.
            if (allowedInXml(c)) {
                out += QString::fromUcs4(&c, 1);
            }
        }
    }
    return out;
}

void DataSetBuilder::addRow(const QList<std::optional<QString>> &values)
{
    ++m_rowCount;
    // Row N gets diffgram id TableN and zero-based rowOrder N-1, so the third row added is Table3
    // with rowOrder 2.
    m_rows += u"<Table diffgr:id=\"Table%1\" msdata:rowOrder=\"%2\">"_s.arg(m_rowCount).arg(m_rowCount - 1);
    // Values past the column count are ignored, and a list shorter than the columns leaves the
    // trailing columns out, just as nulls do.
    for (qsizetype i = 0; i < m_columns.size() && i < values.size(); ++i) {
        if (values[i]) {
            const QString &name = m_columns[i].name;
            m_rows += u'<' + name + u'>' + escape(*values[i]) + u"</"_s + name + u'>';
        }
    }
    m_rows += u"</Table>"_s;
}

NS_service::XmlFragment DataSetBuilder::fragment() const
{
    QString xml = u"<xs:schema id=\"NewDataSet\" xmlns=\"\" xmlns:xs=\""_s + schemaNamespace + u"\" xmlns:msdata=\""_s +
                  dataNamespace +
                  u"\"><xs:element name=\"NewDataSet\" msdata:IsDataSet=\"true\" msdata:UseCurrentLocale=\"true\">"
                  u"<xs:complexType><xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\"><xs:element name=\"Table\">"
                  u"<xs:complexType><xs:sequence>"_s;
    for (const Column &column : m_columns) {
        // Each column is declared with minOccurs 0, so a row that leaves out a null column's
        // element still matches the schema.
        xml += u"<xs:element name=\""_s + escape(column.name) + u"\" type=\"xs:"_s + escape(column.xsdType) +
               u"\" minOccurs=\"0\" />"_s;
    }
    xml += u"</xs:sequence></xs:complexType></xs:element></xs:choice></xs:complexType></xs:element></xs:schema>"_s;
    xml += u"<diffgr:diffgram xmlns:msdata=\""_s + dataNamespace + u"\" xmlns:diffgr=\""_s + diffgramNamespace +
           u"\"><NewDataSet xmlns=\"\">"_s + m_rows + u"</NewDataSet></diffgr:diffgram>"_s;
    return NS_service::XmlFragment{xml};
}

} // namespace sim
