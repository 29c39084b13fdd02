#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

namespace sim {

/// One part of the server's HTTP surface (the SOAP endpoint, the user pages). The front offers every
/// request to its handlers in order; the first that answers true has filled the response.
class IRequestHandler
{
public:
    virtual ~IRequestHandler() = default;
    /// Fills `response` and returns true when the request is this handler's; false leaves it untouched.
    /// Called from many threads at once. An exception becomes HTTP 500.
    virtual bool handle(const HttpRequest &request, HttpResponse &response) = 0;
};

} // namespace sim
