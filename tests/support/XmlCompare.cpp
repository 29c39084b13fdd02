/*
 * Compares two XML trees by meaning instead of by text. xmlDifference parses both strings with
 * pugixml and passes the root elements to compare, which walks both trees in step. At each
 * element, enter extends the prefix map with that element's declarations, and qualified rewrites
 * names as {namespace}local so different prefixes compare equal. The element's name, attributes,
 * trimmed text and children are then checked in that order. The first mismatch comes back as a
 * path of qualified names plus a message; an empty string means no difference.
 */
#include "XmlCompare.h"

#include <pugixml.hpp>

#include <cstring>
#include <map>
#include <vector>

namespace testsupport {

namespace {

using Scope = std::map<std::string, std::string>; // prefix -> namespace URI ("" is the default)

// Leading and trailing spaces, tabs and line breaks are dropped, and an all-blank string becomes
// empty, so indentation between elements never counts as text.
std::string trim(std::string text)
{
    const char *space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// scope is taken by value, so declarations on one element reach its descendants but never its
// siblings.
Scope enter(const pugi::xml_node &element, Scope scope)
{
    for (pugi::xml_attribute attribute : element.attributes()) {
        const std::string name = attribute.name();
        if (name == "xmlns") {
            scope[""] = attribute.value();
        } else if (name.rfind("xmlns:", 0) == 0) {
            // substr(6) skips "xmlns:", so xmlns:soap="u" maps soap to u.
            scope[name.substr(6)] = attribute.value();
        }
    }
    return scope;
}

std::string qualified(const std::string &name, const Scope &scope, bool isAttribute)
{
    const size_t colon = name.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : name.substr(0, colon);
    const std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
    // The xml prefix is bound by XML itself and never declared, so it gets a fixed key instead of
    // a lookup.
    if (prefix == "xml") {
        return "{xml}" + local;
    }
    // Unprefixed attributes belong to no namespace, unlike unprefixed elements, so the default
    // namespace is not applied to them.
    if (isAttribute && prefix.empty()) {
        return local;
    }
    const auto found = scope.find(prefix);
    // An undeclared prefix p becomes {?p}, so two documents using the same undeclared prefix still
    // compare equal.
    return "{" + (found == scope.end() ? std::string("?") + prefix : found->second) + "}" + local;
}

std::vector<pugi::xml_node> elements(const pugi::xml_node &node)
{
    std::vector<pugi::xml_node> result;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element) {
            result.push_back(child);
        }
    }
    return result;
}

// Only the element's own text and CDATA children count, joined and then trimmed; text inside child
// elements is compared when those children are.
std::string text(const pugi::xml_node &node)
{
    std::string result;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            result += child.value();
        }
    }
    return trim(result);
}

std::string compare(const pugi::xml_node &a, const Scope &scopeA, const pugi::xml_node &b, const Scope &scopeB,
                    const std::string &path)
{
    const Scope innerA = enter(a, scopeA);
    const Scope innerB = enter(b, scopeB);
    const std::string nameA = qualified(a.name(), innerA, false);
    const std::string nameB = qualified(b.name(), innerB, false);
    const std::string here = path + "/" + nameA;
    // On a name mismatch the reported path stops at the parent, since this element is not the one
    // expected.
    if (nameA != nameB) {
        return path + ": expected element " + nameA + ", got " + nameB;
    }
    std::map<std::string, std::string> attributesA;
    std::map<std::string, std::string> attributesB;
    for (pugi::xml_attribute attribute : a.attributes()) {
        const std::string name = attribute.name();
        // Namespace declarations are left out, because they matter only through the names they
        // resolve.
        if (name != "xmlns" && name.rfind("xmlns:", 0) != 0) {
            attributesA[qualified(name, innerA, true)] = attribute.value();
        }
    }
    for (pugi::xml_attribute attribute : b.attributes()) {
        const std::string name = attribute.name();
        if (name != "xmlns" && name.rfind("xmlns:", 0) != 0) {
            attributesB[qualified(name, innerB, true)] = attribute.value();
        }
    }
    if (attributesA != attributesB) {
        return here + ": attributes differ";
    }
    if (text(a) != text(b)) {
        return here + ": expected text \"" + text(a) + "\", got \"" + text(b) + "\"";
    }
    const auto childrenA = elements(a);
    const auto childrenB = elements(b);
    // Children are compared pairwise up to the shorter list first, so a differing child is
    // reported before a mere difference in count.
    for (size_t i = 0; i < std::min(childrenA.size(), childrenB.size()); ++i) {
        std::string difference = compare(childrenA[i], innerA, childrenB[i], innerB, here);
        if (!difference.empty()) {
            return difference;
        }
    }
    if (childrenA.size() != childrenB.size()) {
        return here + ": expected " + std::to_string(childrenA.size()) + " child elements, got " +
               std::to_string(childrenB.size());
    }
    return {};
}

} // namespace

std::string xmlDifference(const std::string &expected, const std::string &actual)
{
    pugi::xml_document a;
    pugi::xml_document b;
    // load_string's result converts to false on a parse error.
    if (!a.load_string(expected.c_str())) {
        return "expected document is not XML";
    }
    if (!b.load_string(actual.c_str())) {
        return "actual document is not XML";
    }
    // Both roots start from an empty scope, where no prefix is bound yet.
    return compare(a.document_element(), Scope{}, b.document_element(), Scope{}, "");
}

} // namespace testsupport
