/*
 * Builds the server's HTML by plain string concatenation. document() wraps a body in the one
 * layout with the inline style sheet, and the smaller builders return fragments that callers join
 * into that body. Each builder escapes the text and attribute values it is given, except the
 * markup it is meant to carry: the document body, form fields and table cells pass through
 * unchanged, so callers must escape values inside them first.
 */
#include "HtmlPage.h"

using namespace Qt::StringLiterals;

namespace sim {

namespace {

// Inlined into every page by document(). The up and down classes colour gains red and losses green
// for the pages' coloured figures.
const QString styleSheet = uR"(
body { margin: 0; font-family: sans-serif; font-size: 14px;
       color: #1d2733; background: #eef2f7; }
header { background: #0a2a6e; color: #fff; padding: 12px 24px; }
header a { color: #fac83c; text-decoration: none; font-size: 18px; font-weight: bold; }
main { max-width: 880px; margin: 24px auto; background: #fff; padding: 20px 28px; border-radius: 6px;
       box-shadow: 0 1px 4px rgba(0,0,0,.12); }
h1 { font-size: 20px; margin-top: 0; color: #0a2a6e; }
label { display: block; margin: 10px 0; }
label span { display: inline-block; width: 110px; color: #24508c; }
input, select { padding: 4px 6px; font-size: 14px; min-width: 200px; }
button { margin-top: 12px; padding: 6px 22px; font-size: 14px; background: #c8282d; color: #fff; border: 0;
         border-radius: 4px; cursor: pointer; }
small { color: #6b7785; margin-left: 8px; }
.notice { padding: 8px 12px; border-radius: 4px; background: #e6f4ea; color: #1e6b34; }
.error { background: #fdecea; color: #a3161c; }
table { border-collapse: collapse; width: 100%; margin: 12px 0; }
th, td { border: 1px solid #d5dce6; padding: 4px 8px; text-align: right; }
th { background: #f0f4fa; color: #24508c; }
td:first-child, th:first-child { text-align: left; }
.up { color: #d0262b; } .down { color: #1e7b34; }
)"_s;

} // namespace

QString HtmlPage::escape(const QString &text)
{
    QString out;
    // The input length is only a floor, since each of the five special characters grows into an
    // entity.
    out.reserve(text.size());
    for (QChar c : text) {
        // Covers the characters that could end an element or either kind of quoted attribute.
        // Example: a<b & "c" becomes a&lt;b &amp; &quot;c&quot;.
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        case u'"':
            out += u"&quot;"_s;
            break;
        case u'\'':
            out += u"&#39;"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString HtmlPage::document(const QString &title, const QString &body)
{
    // The title is escaped in both places it appears, in the title element and the h1; the body is
    // inserted as markup.
    return u"<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>"_s + escape(title) +
           u" - 明沼模拟炒股</title><style>"_s + styleSheet +
           u"</style></head><body><header><a href=\"/\">明沼模拟炒股"_s
           u"</a></header><main><h1>"_s +
           escape(title) + u"</h1>\n"_s + body + u"\n</main></body></html>\n"_s;
}

QString HtmlPage::notice(const QString &text, bool error)
{
    // The error flag adds a second class, so the error colours override the plain notice colours
    // from the style sheet.
    return u"<p class=\"notice"_s + (error ? u" error"_s : QString()) + u"\">"_s + escape(text) + u"</p>"_s;
}

QString HtmlPage::input(const QString &label, const QString &name, const QString &type, const QString &value,
                        const QString &hint)
{
    // An empty hint adds no small element at all.
    return u"<label><span>"_s + escape(label) + u"</span><input type=\""_s + escape(type) + u"\" name=\""_s +
           escape(name) + u"\" value=\""_s + escape(value) + u"\">"_s +
           (hint.isEmpty() ? QString() : u"<small>"_s + escape(hint) + u"</small>"_s) + u"</label>\n"_s;
}

QString HtmlPage::hidden(const QString &name, const QString &value)
{
    return u"<input type=\"hidden\" name=\""_s + escape(name) + u"\" value=\""_s + escape(value) + u"\">\n"_s;
}

QString HtmlPage::select(const QString &label, const QString &name, const QList<std::pair<QString, QString>> &options,
                         const QString &selected)
{
    QString html = u"<label><span>"_s + escape(label) + u"</span><select name=\""_s + escape(name) + u"\">"_s;
    // Marks each option whose value equals `selected`; with the default empty `selected`, only an
    // option with an empty value is marked.
    for (const auto &[value, text] : options) {
        html += u"<option value=\""_s + escape(value) + u'"' + (value == selected ? u" selected"_s : QString()) + u'>' +
                escape(text) + u"</option>"_s;
    }
    return html + u"</select></label>\n"_s;
}

QString HtmlPage::form(const QString &action, const QString &fields, const QString &button)
{
    // `fields` is markup built by input, hidden or select, so it is not escaped; only the action
    // and button text are.
    return u"<form method=\"post\" action=\""_s + escape(action) + u"\">\n"_s + fields + u"<button type=\"submit\">"_s +
           escape(button) + u"</button>\n</form>"_s;
}

QString HtmlPage::table(const QStringList &headers, const QList<QStringList> &rows)
{
    // Header texts are escaped but cells are not, and rows may have a different cell count from
    // the headers.
    QString html = u"<table><tr>"_s;
    for (const QString &header : headers) {
        html += u"<th>"_s + escape(header) + u"</th>"_s;
    }
    html += u"</tr>\n"_s;
    for (const QStringList &row : rows) {
        html += u"<tr>"_s;
        for (const QString &cell : row) {
            html += u"<td>"_s + cell + u"</td>"_s;
        }
        html += u"</tr>\n"_s;
    }
    return html + u"</table>"_s;
}

QString HtmlPage::link(const QString &href, const QString &text)
{
    // Both the target and the text are escaped, so a code from the market data cannot break the
    // attribute.
    return u"<a href=\""_s + escape(href) + u"\">"_s + escape(text) + u"</a>"_s;
}

} // namespace sim
