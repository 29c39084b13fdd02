// Reads any bytes as the service reads a SOAP request, through its endpoint with a service that answers every
// operation with an empty result, and as the client reads an answer of the operation the envelope names.
// Beyond not crashing, what was read must survive being written and read again unchanged, and the endpoint's
// own answer must be an envelope the client can read.

#include "EmptyService.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "ServiceSoap.h"
#include "SoapEnvelope.h"
#include "SoapHandler.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;
using namespace NS_service;

namespace {

const QString namespaceUri = u"http://fuzz.invalid/"_s;

[[noreturn]] void fail(const char *what, std::string_view first, std::string_view second = {})
{
    std::fprintf(stderr, "%s\n--- first\n%.*s\n--- second\n%.*s\n", what, int(first.size()), first.data(),
                 int(second.size()), second.data());
    std::abort();
}

/// Calls f.template operator()<Request>() for the operation of that name; false when there is none.
template <class F> bool withOperation(std::string_view name, F &&f)
{
    bool found = false;
    Op::forEachOperation([&]<class Request>() {
        if (!found && name == Request::operationName) {
            found = true;
            f.template operator()<Request>();
        }
    });
    return found;
}

/// A request that was read, written again and read back, must write the same text as the first time.
template <class Request> void checkRequestRoundTrip(const soap::Envelope &envelope)
{
    const Request first = soap::readRequest<Request>(envelope.payload, envelope.source());
    const std::string written = soap::writeRequest(first, soap::readHeader(envelope), namespaceUri);
    soap::Envelope again;
    soap::parseEnvelope(written, again);
    const Request second = soap::readRequest<Request>(again.payload, again.source());
    const std::string rewritten = soap::writeRequest(second, soap::readHeader(again), namespaceUri);
    if (written != rewritten) {
        fail("a request changed when written and read again", written, rewritten);
    }
}

/// The same for an answer: what the client read must be written and read back unchanged.
template <class Request> void checkAnswer(const std::string &text)
{
    using Result = typename Request::Result;
    if constexpr (std::is_void_v<Result>) {
        try {
            soap::readResponse<Request>(text);
        } catch (const ServiceFault &) {
        }
    } else {
        ResultType<Result> first;
        try {
            first = soap::readResponse<Request>(text);
        } catch (const ServiceFault &) {
            return;
        }
        const std::string written = soap::writeResponse<Request>(&first, namespaceUri);
        const ResultType<Result> second = soap::readResponse<Request>(written);
        const std::string rewritten = soap::writeResponse<Request>(&second, namespaceUri);
        if (written != rewritten) {
            fail("an answer changed when written and read again", written, rewritten);
        }
    }
}

void readAsRequest(const std::string &text)
{
    static sim::SoapHandler handler([](const MyHeader &) { return std::make_unique<EmptyService>(); },
                                    u"http://127.0.0.1:8780/webservice/service.asmx"_s);
    sim::HttpRequest request;
    request.method = u"POST"_s;
    request.path = sim::SoapHandler::endpointPath();
    request.headers.insert(u"content-type"_s, u"application/soap+xml; charset=utf-8"_s);
    request.remoteAddress = u"127.0.0.1"_s;
    request.body = text;
    sim::HttpResponse response;
    if (!handler.handle(request, response)) {
        std::abort();
    }

    // Whatever came in, the endpoint answers with an envelope: a fault, or the operation's response.
    soap::Envelope answer;
    try {
        soap::parseEnvelope(response.body, answer);
    } catch (const ServiceFault &) {
        fail("the endpoint answered with no readable envelope", text, response.body);
    }
    QString reason;
    QString code;
    const bool fault = soap::readFault(answer, reason, code);
    if (fault != (response.status != 200)) {
        fail("the endpoint's status and envelope disagree", text, response.body);
    }
    if (fault) {
        // The service behind answers everything, so a fault can only be the request's own: anything else is
        // an exception the reading let through.
        if (response.status != 400) {
            fail("the endpoint failed inside on this request", text, response.body);
        }
        return;
    }

    soap::Envelope envelope;
    soap::parseEnvelope(text, envelope);
    withOperation(xml::localName(envelope.payload), [&]<class Request>() {
        checkRequestRoundTrip<Request>(envelope);
        try {
            soap::readResponse<Request>(response.body);
        } catch (const ServiceFault &) {
            fail("the client cannot read the endpoint's answer", text, response.body);
        }
    });
}

void readAsAnswer(const std::string &text)
{
    soap::Envelope envelope;
    try {
        soap::parseEnvelope(text, envelope);
    } catch (const ServiceFault &) {
        return;
    }
    QString reason;
    QString code;
    if (soap::readFault(envelope, reason, code) || !envelope.payload) {
        return;
    }
    constexpr std::string_view suffix = "Response";
    const std::string_view name = xml::localName(envelope.payload);
    if (name.ends_with(suffix)) {
        withOperation(name.substr(0, name.size() - suffix.size()),
                      [&]<class Request>() { checkAnswer<Request>(text); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    readAsRequest(text);
    readAsAnswer(text);
    return 0;
}
