#include "ServiceWsdl.h"

namespace NS_service {

QByteArray serviceWsdl(const QString &)
{
    return {};
}

} // namespace NS_service
