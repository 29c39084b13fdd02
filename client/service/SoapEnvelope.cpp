/*
 * Reads and writes SOAP envelopes with pugixml. parseEnvelope moves the answer text into an
 * Envelope, parses it and finds the Header, the Body and the Body's first element. readFault and
 * readHeader then read from those nodes, and source() gives readers access to the kept text. For
 * writing, startEnvelope builds the skeleton and returns the Body for the caller to fill, and
 * toString serializes the document. writeFault combines the two to produce a fault answer.
 */
#include "SoapEnvelope.h"

#include <sstream>
#include <string_view>

using namespace Qt::StringLiterals;

namespace NS_service::soap {

void parseEnvelope(std::string text, Envelope &envelope, bool keepText)
{
    // The text is moved in before parsing so the buffer lives as long as the document: an in-place
    // parse leaves nodes pointing into it, and source() hands the same buffer to fragment readers.
    envelope.text = std::move(text);
    // An in-place parse rewrites bytes of envelope.text (entities, line ends), so raw fragments
    // cut from it by offset would no longer match what was received.
    const pugi::xml_parse_result parsed =
        keepText ? envelope.document.load_buffer(envelope.text.data(), envelope.text.size(), pugi::parse_default,
                                                 pugi::encoding_utf8)
                 : envelope.document.load_buffer_inplace(envelope.text.data(), envelope.text.size(),
                                                         pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        throw ServiceFault(u"unreadable answer: not well-formed XML (%1 at byte %2)"_s.arg(
            QString::fromUtf8(parsed.description()), QString::number(parsed.offset)));
    }
    const pugi::xml_node root = envelope.document.document_element();
    // Comparing by local name accepts any prefix, so both env:Envelope and soap:Envelope pass.
    if (xml::localName(root) != "Envelope") {
        throw ServiceFault(u"unreadable answer: not a SOAP envelope"_s);
    }
    envelope.header = xml::childByLocalName(root, "Header");
    envelope.body = xml::childByLocalName(root, "Body");
    if (!envelope.body) {
        throw ServiceFault(u"unreadable answer: the SOAP envelope has no body"_s);
    }
    // Null when the Body holds no element; readFault and the response readers test for that.
    envelope.payload = xml::firstElement(envelope.body);
}

bool readFault(const Envelope &envelope, QString &reason, QString &code)
{
    const pugi::xml_node fault = envelope.payload;
    if (!fault || xml::localName(fault) != "Fault") {
        return false;
    }
    // SOAP 1.2: Code/Value and Reason/Text; SOAP 1.1: faultcode and faultstring.
    pugi::xml_node value = xml::childByLocalName(xml::childByLocalName(fault, "Code"), "Value");
    if (!value) {
        value = xml::childByLocalName(fault, "faultcode");
    }
    pugi::xml_node text = xml::childByLocalName(xml::childByLocalName(fault, "Reason"), "Text");
    if (!text) {
        text = xml::childByLocalName(fault, "faultstring");
    }
    code = QString::fromUtf8(value.text().get()).trimmed();
    reason = QString::fromUtf8(text.text().get()).trimmed();
    if (reason.isEmpty()) {
        reason = u"SOAP fault"_s;
    }
    return true;
}

pugi::xml_node startEnvelope(pugi::xml_document &document, const MyHeader *header, const QString &namespaceUri)
{
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("utf-8");
    pugi::xml_node envelope = document.append_child("soap:Envelope");
    envelope.append_attribute("xmlns:soap").set_value(envelopeNamespace);
    envelope.append_attribute("xmlns:xsi").set_value("http://www.w3.org/2001/XMLSchema-instance");
    envelope.append_attribute("xmlns:xsd").set_value("http://www.w3.org/2001/XMLSchema");
    if (header) {
        pugi::xml_node myHeader = envelope.append_child("soap:Header").append_child(MyHeader::typeName);
        // The service namespace is the default on the header element, so its unprefixed children
        // belong to it.
        myHeader.append_attribute("xmlns").set_value(namespaceUri.toUtf8().constData());
        xml::writeContent(myHeader, *header);
    }
    // The caller appends the operation, response or fault element under this Body.
    return envelope.append_child("soap:Body");
}

std::string toString(const pugi::xml_document &document)
{
    // pugixml writes a carriage return in a value as it is, and every XML reader turns it into a line feed: it
    // goes out as a character reference so the value arrives as it was sent. Names and markup never hold one.
    struct Writer : pugi::xml_writer
    {
        std::string out;
        void write(const void *data, size_t size) override
        {
            const std::string_view chunk(static_cast<const char *>(data), size);
            size_t start = 0;
            // Each '\r' in a chunk is replaced: "a\rb" becomes "a", "&#13;", "b", which gives
            // "a&#13;b".
            for (size_t cr = chunk.find('\r'); cr != std::string_view::npos; cr = chunk.find('\r', start)) {
                out.append(chunk.substr(start, cr - start));
                out.append("&#13;");
                start = cr + 1;
            }
            out.append(chunk.substr(start));
        }
    } writer;
    writer.out.reserve(4096);
    // Raw format adds no indentation, so no whitespace is inserted into text values.
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(writer.out);
}

MyHeader readHeader(const Envelope &envelope)
{
    MyHeader header;
    const pugi::xml_node element = xml::childByLocalName(envelope.header, MyHeader::typeName);
    if (element) {
        // Without a MyHeader element the record keeps its default values.
        xml::readContent(element, header, envelope.source());
    }
    return header;
}

std::string writeFault(const QString &code, const QString &reason)
{
    pugi::xml_document document;
    pugi::xml_node fault = startEnvelope(document, nullptr, QString()).append_child("soap:Fault");
    // The code is qualified with the envelope prefix, so "Sender" goes out as soap:Sender.
    fault.append_child("soap:Code").append_child("soap:Value").text().set(("soap:" + code.toStdString()).c_str());
    pugi::xml_node text = fault.append_child("soap:Reason").append_child("soap:Text");
    text.append_attribute("xml:lang").set_value("en");
    text.text().set(reason.toUtf8().constData());
    return toString(document);
}

} // namespace NS_service::soap
