#pragma once

// SOAP 1.2 envelopes of the service (document/literal, wrapped): requests as the client sends them and
// answers as the service returns them, both ways, so that the proxy and the server share one codec.

#include "ServiceOperations.h"
#include "XmlCodec.h"

#include <string>

namespace NS_service::soap {

inline constexpr const char *envelopeNamespace = "http://www.w3.org/2003/05/soap-envelope";

/// A parsed envelope. The document keeps its own copy of the text it was parsed from.
struct Envelope
{
    std::string text;
    pugi::xml_document document;
    pugi::xml_node header;  ///< soap:Header, or null
    pugi::xml_node body;    ///< soap:Body
    pugi::xml_node payload; ///< the first element of the body

    xml::Source source() const { return xml::Source{text}; }
};

/// Parses a SOAP envelope; throws ServiceFault when the text is not XML or not an envelope.
/// `keepText` keeps the text intact for verbatim fragments (data sets); without it the text is parsed in
/// place, which spares a copy of a large answer.
void parseEnvelope(std::string text, Envelope &envelope, bool keepText = true);

/// A fault in the body: its reason and code; false when the payload is not a fault.
bool readFault(const Envelope &envelope, QString &reason, QString &code);

/// The skeleton of an envelope: declaration, Envelope, optional Header, Body. Returns the Body.
pugi::xml_node startEnvelope(pugi::xml_document &document, const MyHeader *header, const QString &namespaceUri);

std::string toString(const pugi::xml_document &document);

/// The envelope of a request: MyHeader in the header, the operation element with every parameter.
template <class Request>
std::string writeRequest(const Request &request, const MyHeader &header, const QString &namespaceUri)
{
    pugi::xml_document document;
    pugi::xml_node body = startEnvelope(document, &header, namespaceUri);
    pugi::xml_node operation = body.append_child(Request::operationName);
    operation.append_attribute("xmlns").set_value(namespaceUri.toUtf8().constData());
    // Every parameter is sent, an empty one as an empty element.
    Request::visit(request, [&](const char *name, const auto &value) { xml::writeElement(operation, name, value); });
    return toString(document);
}

/// The parameters of a request from its operation element (the server side). Every parameter must be
/// there (an empty one as an empty element); a missing one, or one not of its type, throws ServiceFault.
template <class Request> Request readRequest(const pugi::xml_node &operation, const xml::Source &source)
{
    Request request;
    Request::visit(request, [&](const char *name, const auto &) {
        if (!xml::childByLocalName(operation, name)) {
            throw ServiceFault(QStringLiteral("missing parameter %1 of %2")
                                   .arg(QString::fromLatin1(name), QString::fromLatin1(Request::operationName)));
        }
    });
    xml::RecordReader reader{operation, xml::firstElement(operation), source};
    Request::visit(request, reader);
    return request;
}

/// The header record of a parsed request; absent elements stay unspecified.
MyHeader readHeader(const Envelope &envelope);

/// The envelope of an answer: <OpResponse><OpResult>...</OpResult></OpResponse>.
template <class Request>
std::string writeResponse(const ResultType<typename Request::Result> *result, const QString &namespaceUri)
{
    pugi::xml_document document;
    pugi::xml_node body = startEnvelope(document, nullptr, namespaceUri);
    const std::string name = Request::operationName;
    pugi::xml_node response = body.append_child((name + "Response").c_str());
    response.append_attribute("xmlns").set_value(namespaceUri.toUtf8().constData());
    if constexpr (!std::is_void_v<typename Request::Result>) {
        xml::writeElement(response, (name + "Result").c_str(), *result);
    }
    return toString(document);
}

/// The envelope of a SOAP 1.2 fault; `code` is "Sender" or "Receiver".
std::string writeFault(const QString &code, const QString &reason);

/// The result of an answer. A fault throws ServiceFault with its reason; so does an answer that is not the
/// operation's response. A missing or nil result is no record, an empty list or an empty value.
template <class Request> ResultType<typename Request::Result> readResponse(std::string text)
{
    using Result = typename Request::Result;
    Envelope envelope;
    constexpr bool hasDataSet = requires
    {
        Result::isDataSet;
    };
    parseEnvelope(std::move(text), envelope, hasDataSet);
    QString reason;
    QString code;
    if (readFault(envelope, reason, code)) {
        throw ServiceFault(reason, code);
    }
    const std::string name = Request::operationName;
    if (!envelope.payload || xml::localName(envelope.payload) != name + "Response") {
        throw ServiceFault(QStringLiteral("unreadable answer: no %1Response element").arg(QString::fromLatin1(name)));
    }
    if constexpr (std::is_void_v<Result>) {
        return;
    } else {
        ResultType<Result> result{};
        const pugi::xml_node element = xml::childByLocalName(envelope.payload, name + "Result");
        if (!element || xml::isNil(element)) {
            return result;
        }
        if constexpr (Record<Result>) {
            xml::readContent(element, result.emplace(), envelope.source());
        } else {
            xml::readContent(element, result, envelope.source());
        }
        return result;
    }
}

} // namespace NS_service::soap
