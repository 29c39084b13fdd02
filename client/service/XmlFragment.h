#pragma once

#include <QString>

namespace NS_service {

/// Unparsed XML kept verbatim: the content of a data-set result (its schema followed by its data).
struct XmlFragment
{
    QString xml;

    bool operator==(const XmlFragment &) const = default;
};

} // namespace NS_service
