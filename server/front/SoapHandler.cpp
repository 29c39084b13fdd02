/*
 * Answers the SOAP endpoint. GET or HEAD returns the WSDL (with ?wsdl) or a short text. POST is
 * parsed into an envelope whose first Body element names the operation, and that name is looked up
 * in a table built once from Op::forEachOperation. The matching call<Request> reads the
 * parameters, asks the factory for a service for this caller and writes the response. Failures end
 * as SOAP faults: Sender faults give 400 (415 for a wrong content type), others give 500, and
 * internal error details go only to the log note.
 */
#include "SoapHandler.h"

#include "ServiceSettings.h"
#include "ServiceWsdl.h"
#include "SoapEnvelope.h"

#include <stdexcept>
#include <string_view>
#include <unordered_map>

using namespace Qt::StringLiterals;
using namespace NS_service;

namespace sim {

namespace {

const QString soapContentType = u"application/soap+xml; charset=utf-8"_s;
const QString senderCode = u"Sender"_s;
const QString receiverCode = u"Receiver"_s;
const QString internalErrorText = u"服务器内部错误，请稍后再试。"_s;

using ServiceFactory = SoapHandler::ServiceFactory;
using Call = std::string (*)(const soap::Envelope &, const ServiceFactory &, const QString &remoteAddress,
                             const QString &namespaceUri);

/// One operation: read its parameters, make the caller's service, run it and write the answer.
template <class Request>
std::string call(const soap::Envelope &envelope, const ServiceFactory &factory, const QString &remoteAddress,
                 const QString &namespaceUri)
{
    Request request;
    try {
        // A ServiceFault from reading the parameters is rethrown with the Sender code, so the
        // caller gets 400; for example "unreadable answer: x" becomes "bad parameter of
        // <operation>: x".
        request = soap::readRequest<Request>(envelope.payload, envelope.source());
    } catch (const ServiceFault &fault) {
        // The codec words a bad value from the reader's side; here it is the caller's mistake.
        static const QString readerPrefix = u"unreadable answer: "_s;
        QString reason = fault.reason();
        if (reason.startsWith(readerPrefix)) {
            reason = u"bad parameter of %1: %2"_s.arg(QLatin1StringView(Request::operationName),
                                                      reason.mid(readerPrefix.size()));
        }
        throw ServiceFault(reason, senderCode);
    }
    const MyHeader header = soap::readHeader(envelope);
    // The factory sees the header, the client address and the operation name. A null service
    // becomes a runtime_error, which answerPost turns into a generic Receiver fault with status
    // 500.
    const std::unique_ptr<ServiceSoap> service =
        factory(SoapCall{header, remoteAddress, std::string_view(Request::operationName)});
    if (!service) {
        throw std::runtime_error("no service for this caller");
    }
    // Operations whose Result is void have nothing to serialise, so writeResponse gets nullptr.
    if constexpr (std::is_void_v<typename Request::Result>) {
        invoke(*service, request);
        return soap::writeResponse<Request>(nullptr, namespaceUri);
    } else {
        const auto result = invoke(*service, request);
        return soap::writeResponse<Request>(&result, namespaceUri);
    }
}

const std::unordered_map<std::string_view, Call> &operationTable()
{
    // Built once on first use, since static locals are initialised thread-safely. The keys are
    // views of each Request::operationName, and they are looked up with a view into the parsed
    // document.
    static const std::unordered_map<std::string_view, Call> table = [] {
        std::unordered_map<std::string_view, Call> map;
        Op::forEachOperation([&]<class Request>() { map.emplace(Request::operationName, &call<Request>); });
        return map;
    }();
    return table;
}

void readEnvelope(const std::string &body, soap::Envelope &envelope)
{
    envelope.text = body;
    const pugi::xml_parse_result parsed = envelope.document.load_buffer(envelope.text.data(), envelope.text.size(),
                                                                        pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        throw ServiceFault(u"the request is not well-formed XML (%1 at byte %2)"_s.arg(
                               QString::fromUtf8(parsed.description()), QString::number(parsed.offset)),
                           senderCode);
    }
    const pugi::xml_node root = envelope.document.document_element();
    // Only the local name is checked, so any prefix on Envelope is accepted. Header is optional,
    // while a missing Body or a Body without an element is a Sender fault.
    if (xml::localName(root) != "Envelope") {
        throw ServiceFault(u"the request is not a SOAP envelope"_s, senderCode);
    }
    envelope.header = xml::childByLocalName(root, "Header");
    envelope.body = xml::childByLocalName(root, "Body");
    if (!envelope.body) {
        throw ServiceFault(u"the SOAP envelope has no Body"_s, senderCode);
    }
    envelope.payload = xml::firstElement(envelope.body);
    if (!envelope.payload) {
        throw ServiceFault(u"the SOAP Body holds no operation element"_s, senderCode);
    }
}

/// SOAP 1.2's media type or SOAP 1.1's, with any parameters ("; charset=utf-8; action=...").
bool isSoapType(const QString &contentType)
{
    // Only the part before the first ';' counts, compared ignoring case: "Application/SOAP+XML;
    // action=x" passes, but an empty header does not.
    const QString media = contentType.section(u';', 0, 0).trimmed();
    return media.compare(u"application/soap+xml"_s, Qt::CaseInsensitive) == 0 ||
           media.compare(u"text/xml"_s, Qt::CaseInsensitive) == 0;
}

/// "Sender", "soap:Sender" and "env:Sender" alike.
bool isSender(const QString &code)
{
    return code == senderCode || code.endsWith(u":Sender"_s);
}

void writeFault(HttpResponse &response, const QString &code, const QString &reason)
{
    // Only the exact senderCode maps to 400, which is why prefixed codes are first normalised
    // through isSender.
    response.status = code == senderCode ? 400 : 500;
    response.contentType = soapContentType;
    response.body = soap::writeFault(code, reason);
    response.logNote = reason;
}

} // namespace

// The namespace URI is read from the settings once, here, and used for every response this handler
// writes.
SoapHandler::SoapHandler(ServiceFactory factory, AddressSource serviceAddress)
    : m_factory(std::move(factory)), m_serviceAddress(std::move(serviceAddress)),
      m_namespaceUri(ServiceSettings::values().namespaceUri)
{}

// Wraps a fixed address in an AddressSource that always returns it.
SoapHandler::SoapHandler(ServiceFactory factory, const QString &serviceAddress)
    : SoapHandler(std::move(factory), AddressSource([serviceAddress] { return serviceAddress; }))
{}

// Adapts a factory that needs only the header; the client address and operation name in SoapCall
// are dropped.
SoapHandler::SoapHandler(HeaderFactory factory, const QString &serviceAddress)
    : SoapHandler(ServiceFactory([factory = std::move(factory)](const SoapCall &call) { return factory(call.header); }),
                  serviceAddress)
{}

bool SoapHandler::handle(const HttpRequest &request, HttpResponse &response)
{
    // The endpoint's path is matched as the original host did: without regard to case.
    if (request.path.compare(endpointPath(), Qt::CaseInsensitive) != 0) {
        // Only a different path is declined. Every method at the endpoint path is answered here,
        // so later handlers never see it.
        return false;
    }
    if (request.method == u"GET"_s || request.method == u"HEAD"_s) {
        if (request.hasQueryKey(u"wsdl")) {
            response.status = 200;
            response.contentType = u"text/xml; charset=utf-8"_s;
            response.body = wsdlFor(m_serviceAddress());
        } else {
            response.setText(u"SOAP 1.2 endpoint of the trading service; its description is at ?WSDL\n"_s);
        }
        return true;
    }
    if (request.method != u"POST"_s) {
        response.setText(u"use POST for operations, GET ?WSDL for the description\n"_s, 405);
        response.headers.append({u"Allow"_s, u"GET, HEAD, POST"_s});
        return true;
    }
    answerPost(request, response);
    return true;
}

std::string SoapHandler::wsdlFor(const QString &address)
{
    // handle runs on many threads at once, so the cached WSDL and its address are guarded. The
    // text is rebuilt only when nothing is cached yet or the address differs, and a copy is
    // returned under the lock.
    const std::lock_guard lock(m_wsdlMutex);
    if (m_wsdl.empty() || address != m_wsdlAddress) {
        m_wsdl = serviceWsdl(address).toStdString();
        m_wsdlAddress = address;
    }
    return m_wsdl;
}

void SoapHandler::answerPost(const HttpRequest &request, HttpResponse &response) const
{
    const QString type = request.header(u"content-type"_s);
    if (!isSoapType(type)) {
        writeFault(response, senderCode,
                   u"unsupported content type %1: send application/soap+xml"_s.arg(type.isEmpty() ? u"(none)"_s
                                                                                                  : type.left(80)));
        // writeFault set 400 for the Sender fault, and the status is then replaced by 415 for the
        // wrong content type. type.left(80) keeps a long header from being echoed whole.
        response.status = 415;
        return;
    }
    try {
        soap::Envelope envelope;
        readEnvelope(request.body, envelope);
        const std::string_view name = xml::localName(envelope.payload);
        // This is set before the lookup and cut to 80 characters, so the log names even an unknown
        // operation.
        response.operation = QString::fromUtf8(name.data(), qsizetype(name.size())).left(80);
        const auto found = operationTable().find(name);
        if (found == operationTable().end()) {
            throw ServiceFault(u"unknown operation %1"_s.arg(response.operation), senderCode);
        }
        response.body = found->second(envelope, m_factory, request.remoteAddress, m_namespaceUri);
        response.status = 200;
        response.contentType = soapContentType;
    } catch (const ServiceFault &fault) {
        // Faults keep their reason, and any code that is not a Sender code becomes Receiver and so
        // 500. invalid_argument must stay caught before std::exception, which would otherwise take
        // it.
        writeFault(response, isSender(fault.code()) ? senderCode : receiverCode, fault.reason());
    } catch (const std::invalid_argument &refusal) {
        // The rules word their refusals for the user.
        writeFault(response, senderCode, QString::fromUtf8(refusal.what()));
    } catch (const std::exception &error) {
        // What failed inside (a database message with its SQL, a file path) is for the log, not the caller.
        writeFault(response, receiverCode, internalErrorText);
        response.logNote = u"internal error: "_s + QString::fromUtf8(error.what());
    } catch (...) {
        // Non-std exceptions get the same generic fault, and their log note is that same generic
        // text.
        writeFault(response, receiverCode, internalErrorText);
    }
}

} // namespace sim
