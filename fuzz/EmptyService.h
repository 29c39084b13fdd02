#pragma once

#include "ServiceSoap.h"

namespace NS_service {

/// A service that answers every operation with an empty result: the fuzz targets exercise the reading and
/// writing around the operations, not the operations.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-parameter"
class EmptyService : public ServiceSoap
{
public:
#define SERVICE_OPERATION(name_, result_, ...)                                                                         \
    ResultType<result_> name_(NS_FOR_EACH_COMMA(NS_PARAM_DECL, __VA_ARGS__)) override                                  \
    {                                                                                                                  \
        return ResultType<result_>();                                                                                  \
    }
#include "ServiceOperations.def"
#undef SERVICE_OPERATION
};
#pragma clang diagnostic pop

} // namespace NS_service
