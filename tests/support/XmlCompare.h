#pragma once

#include <string>

namespace testsupport {

/// Compares two XML documents as XML: element namespaces (resolved, whatever the prefixes) and local
/// names, attributes other than namespace declarations, text (surrounding white space ignored) and
/// child order. Returns an empty string when equal, else where they first differ.
std::string xmlDifference(const std::string &expected, const std::string &actual);

} // namespace testsupport
