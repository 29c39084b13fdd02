#include "XmlCodec.h"

#include <charconv>
#include <optional>

using namespace Qt::StringLiterals;

namespace NS_service::xml {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

/// The position of the '>' that ends the tag whose name starts at `pos`: the first one outside a quoted attribute
/// value; the buffer's size when there is none.
size_t endOfTag(std::string_view buffer, size_t pos)
{
    char quote = 0;
    for (; pos < buffer.size(); ++pos) {
        const char c = buffer[pos];
        if (quote) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    return pos;
}

[[noreturn]] void unreadable(const pugi::xml_node &element, const char *kind)
{
    throw ServiceFault(u"unreadable answer: element %1 holds \"%2\", not %3"_s.arg(
        QString::fromUtf8(element.name()), QString::fromUtf8(element.text().get()), QString::fromLatin1(kind)));
}

template <class Int> void readInteger(const pugi::xml_node &element, Int &value, const char *kind)
{
    std::string_view text = trimmed(element.text().get());
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    Int parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        unreadable(element, kind);
    }
    value = parsed;
}

void setText(pugi::xml_node element, const char *text)
{
    if (*text) {
        element.append_child(pugi::node_pcdata).set_value(text);
    }
}

} // namespace

bool isNil(const pugi::xml_node &element)
{
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const char *name = attribute.name();
        const char *colon = std::strchr(name, ':');
        if (std::strcmp(colon ? colon + 1 : name, "nil") == 0) {
            const std::string_view value = trimmed(attribute.value());
            return value == "true" || value == "1";
        }
    }
    return false;
}

pugi::xml_node childByLocalName(const pugi::xml_node &parent, std::string_view name)
{
    for (pugi::xml_node child = firstElement(parent); child; child = nextElement(child)) {
        if (localName(child) == name) {
            return child;
        }
    }
    return {};
}

void writeText(pugi::xml_node element, const QString &value)
{
    setText(element, value.toUtf8().constData());
}

void writeText(pugi::xml_node element, qint32 value)
{
    setText(element, QByteArray::number(value).constData());
}

void writeText(pugi::xml_node element, quint32 value)
{
    setText(element, QByteArray::number(value).constData());
}

void writeText(pugi::xml_node element, bool value)
{
    setText(element, value ? "true" : "false");
}

void writeText(pugi::xml_node element, const TXSDecimal &value)
{
    // An xs:decimal element is always written; "no decimal" goes out as zero, an empty element would not be
    // a decimal.
    setText(element, value.isEmpty() ? "0" : value.text().toUtf8().constData());
}

void writeText(pugi::xml_node element, const TXSDateTime &value)
{
    // "No date" goes out as the smallest dateTime, as the service's own platform writes an unset one.
    setText(element, value.isEmpty() ? "0001-01-01T00:00:00" : value.text().toUtf8().constData());
}

void writeText(pugi::xml_node element, const QByteArray &value)
{
    setText(element, value.toBase64().constData());
}

namespace {

/// Makes every text and attribute value below `node` valid UTF-8.
void repairText(pugi::xml_node node)
{
    const auto repaired = [](const char *text) -> std::optional<QByteArray> {
        const QByteArray bytes(text);
        QByteArray valid = QString::fromUtf8(bytes).toUtf8();
        return valid == bytes ? std::nullopt : std::optional<QByteArray>(std::move(valid));
    };
    for (pugi::xml_attribute attribute : node.attributes()) {
        if (const auto text = repaired(attribute.value())) {
            attribute.set_value(text->constData());
        }
    }
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            if (const auto text = repaired(child.value())) {
                child.set_value(text->constData());
            }
        } else {
            repairText(child);
        }
    }
}

} // namespace

void writeFragment(pugi::xml_node element, const XmlFragment &value)
{
    const QByteArray bytes = value.xml.toUtf8();
    if (bytes.trimmed().isEmpty()) {
        return;
    }
    const pugi::xml_parse_result result = element.append_buffer(
        bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
    if (!result) {
        throw ServiceFault(u"data set is not well-formed XML: %1"_s.arg(QString::fromUtf8(result.description())));
    }
    // A character reference to a surrogate decodes to bytes that are not UTF-8; written out like that, the data
    // set would read back differently. Such characters become U+FFFD, as a reader of the text would make them.
    if (bytes.contains("&#")) {
        repairText(element);
    }
}

void readText(const pugi::xml_node &element, QString &value)
{
    const pugi::xml_node data = element.first_child();
    if (data && (data.type() == pugi::node_pcdata || data.type() == pugi::node_cdata) && !data.next_sibling()) {
        value = QString::fromUtf8(data.value());
    } else {
        value = QString::fromUtf8(element.text().get());
    }
}

void readText(const pugi::xml_node &element, qint32 &value)
{
    readInteger(element, value, "an int");
}

void readText(const pugi::xml_node &element, quint32 &value)
{
    if (trimmed(element.text().get()).starts_with('-')) {
        unreadable(element, "an unsignedInt");
    }
    readInteger(element, value, "an unsignedInt");
}

void readText(const pugi::xml_node &element, bool &value)
{
    const std::string_view text = trimmed(element.text().get());
    if (text == "true" || text == "1") {
        value = true;
    } else if (text == "false" || text == "0") {
        value = false;
    } else {
        unreadable(element, "a boolean");
    }
}

void readText(const pugi::xml_node &element, TXSDecimal &value)
{
    value = TXSDecimal(QString::fromUtf8(trimmed(element.text().get())));
}

void readText(const pugi::xml_node &element, TXSDateTime &value)
{
    value = TXSDateTime(QString::fromUtf8(trimmed(element.text().get())));
}

void readText(const pugi::xml_node &element, QByteArray &value)
{
    const std::string_view text = element.text().get();
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        // Line breaks inside base64 are common and harmless; anything else is not base64.
        QByteArray compact;
        for (char c : text) {
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                compact.append(c);
            }
        }
        decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            unreadable(element, "base64Binary");
        }
    }
    value = *decoded;
}

XmlFragment readFragment(const pugi::xml_node &element, const Source &source)
{
    const std::string_view buffer = source.buffer;
    // offset_debug() points at the element's name, just after '<'.
    const ptrdiff_t offset = element.offset_debug();
    if (offset <= 0 || size_t(offset) >= buffer.size()) {
        return {};
    }
    size_t pos = endOfTag(buffer, size_t(offset));
    if (pos >= buffer.size() || buffer[pos - 1] == '/') {
        return {}; // <x/>: no content
    }
    const size_t begin = pos + 1;
    // The end tag that closes the element, counting the elements inside: comments, CDATA sections, processing
    // instructions and attribute values are stepped over whole, so an end tag written inside one of them is not
    // taken for it.
    int depth = 0;
    pos = begin;
    for (;;) {
        const size_t open = buffer.find('<', pos);
        if (open == std::string_view::npos) {
            return {};
        }
        const std::string_view rest = buffer.substr(open);
        std::string_view opening;
        std::string_view closing;
        if (rest.starts_with("<!--")) {
            opening = "<!--";
            closing = "-->";
        } else if (rest.starts_with("<![CDATA[")) {
            opening = "<![CDATA[";
            closing = "]]>";
        } else if (rest.starts_with("<?")) {
            opening = "<?";
            closing = "?>";
        }
        if (!closing.empty()) {
            const size_t end = buffer.find(closing, open + opening.size());
            if (end == std::string_view::npos) {
                return {};
            }
            pos = end + closing.size();
        } else if (rest.starts_with("<!")) {
            pos = endOfTag(buffer, open + 2) + 1; // a declaration: no element
        } else if (rest.starts_with("</")) {
            if (depth == 0) {
                return XmlFragment{QString::fromUtf8(buffer.substr(begin, open - begin))};
            }
            --depth;
            pos = open + 2;
        } else {
            pos = endOfTag(buffer, open + 1);
            if (pos >= buffer.size()) {
                return {};
            }
            if (buffer[pos - 1] != '/') {
                ++depth;
            }
            ++pos;
        }
    }
}

} // namespace NS_service::xml
