#pragma once

// One request struct per operation, expanded from ServiceOperations.def: the parameters as members in wire
// order, the operation's name and result type. The codec writes and reads requests through their visit
// function; the proxy and the server dispatch call operations through them.

#include "ServiceMacros.h"
#include "ServiceTypes.h"

#include <array>
#include <string_view>

namespace NS_service::Op {

#define SERVICE_OPERATION(name_, result_, ...)                                                                         \
    struct name_                                                                                                       \
    {                                                                                                                  \
        static constexpr const char *operationName = #name_;                                                           \
        using Result = ::NS_service::result_;                                                                          \
        NS_FOR_EACH(NS_PARAM_MEMBER, __VA_ARGS__)                                                                      \
        template <class Self, class Visitor>                                                                           \
        static void visit([[maybe_unused]] Self &self, [[maybe_unused]] Visitor &&v)                                   \
        {                                                                                                              \
            NS_FOR_EACH(NS_PARAM_VISIT, __VA_ARGS__)                                                                   \
        }                                                                                                              \
        bool operator==(const name_ &) const = default;                                                                \
    };
#include "ServiceOperations.def"
#undef SERVICE_OPERATION

/// Calls f.template operator()<Op::X>() for every operation, in interface order.
template <class F> void forEachOperation(F &&f)
{
#define SERVICE_OPERATION(name_, ...) f.template operator()<name_>();
#include "ServiceOperations.def"
#undef SERVICE_OPERATION
}

/// The operation names in interface order.
inline constexpr std::array operationNames = {
#define SERVICE_OPERATION(name_, ...) std::string_view(#name_),
#include "ServiceOperations.def"
#undef SERVICE_OPERATION
};

} // namespace NS_service::Op
