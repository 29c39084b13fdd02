/*
 * Runs the wrapped handler inside a configuration scope built from the request's Host header and
 * local address. Any exception the handler throws becomes a generic 500 page whose exception text
 * survives only in the log note. Every request the handler claims, including error pages, then
 * gets anti-framing and no-sniff headers.
 */
#include "PageGuard.h"

#include "HtmlPage.h"

using namespace Qt::StringLiterals;

namespace sim {

namespace {

void forbidFraming(HttpResponse &response)
{
    bool hasPolicy = false;
    // An existing Content-Security-Policy, matched in any letter case, keeps its other directives
    // and only gains frame-ancestors; a fresh header is added only when none exists.
    for (auto &[name, value] : response.headers) {
        if (name.compare(u"Content-Security-Policy"_s, Qt::CaseInsensitive) == 0) {
            value += u"; frame-ancestors 'none'"_s;
            hasPolicy = true;
        }
    }
    if (!hasPolicy) {
        response.headers.append({u"Content-Security-Policy"_s, u"frame-ancestors 'none'"_s});
    }
    response.headers.append({u"X-Frame-Options"_s, u"DENY"_s});
    response.headers.append({u"X-Content-Type-Options"_s, u"nosniff"_s});
}

void failed(HttpResponse &response, const QString &detail)
{
    // The response is reset first, so headers or a half-written body from the failed handler never
    // reach the client.
    response = HttpResponse{};
    response.setHtml(HtmlPage::document(u"出错了"_s, HtmlPage::notice(u"服务器处理请求时出错，请稍后再试。"_s, true)),
                     500);
    response.logNote = detail;
}

} // namespace

bool PageGuard::handle(const HttpRequest &request, HttpResponse &response)
{
    const ServerConfig::RequestScope scope(m_config, request.header(u"host"_s), request.localAddress);
    try {
        // A declining handler returns false with the response untouched, so the next handler can
        // still claim the request.
        if (!m_inner->handle(request, response)) {
            return false;
        }
    } catch (const std::exception &error) {
        failed(response, QString::fromUtf8(error.what()));
    } catch (...) {
        failed(response, u"unknown exception"_s);
    }
    forbidFraming(response);
    return true;
}

} // namespace sim
