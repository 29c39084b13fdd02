#pragma once

// Preprocessor helpers that expand the parameter lists of ServiceOperations.def.
// NS_FOR_EACH(m, a, b, c) gives m(a) m(b) m(c); NS_FOR_EACH_COMMA gives m(a), m(b), m(c).
// Each parameter of the table is a parenthesised pair (Type, name); the m's below take it apart.

#define NS_PARENS ()
#define NS_EXPAND(...) NS_EXPAND3(NS_EXPAND3(NS_EXPAND3(NS_EXPAND3(__VA_ARGS__))))
#define NS_EXPAND3(...) NS_EXPAND2(NS_EXPAND2(NS_EXPAND2(NS_EXPAND2(__VA_ARGS__))))
#define NS_EXPAND2(...) NS_EXPAND1(NS_EXPAND1(NS_EXPAND1(NS_EXPAND1(__VA_ARGS__))))
#define NS_EXPAND1(...) __VA_ARGS__

#define NS_FOR_EACH(macro, ...) __VA_OPT__(NS_EXPAND(NS_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define NS_FOR_EACH_HELPER(macro, a1, ...) macro(a1) __VA_OPT__(NS_FOR_EACH_AGAIN NS_PARENS(macro, __VA_ARGS__))
#define NS_FOR_EACH_AGAIN() NS_FOR_EACH_HELPER

#define NS_FOR_EACH_COMMA(macro, ...) __VA_OPT__(NS_EXPAND(NS_FOR_EACH_COMMA_HELPER(macro, __VA_ARGS__)))
#define NS_FOR_EACH_COMMA_HELPER(macro, a1, ...)                                                                       \
    macro(a1) __VA_OPT__(, NS_FOR_EACH_COMMA_AGAIN NS_PARENS(macro, __VA_ARGS__))
#define NS_FOR_EACH_COMMA_AGAIN() NS_FOR_EACH_COMMA_HELPER

// (Type, name) -> pieces
#define NS_PARAM_TYPE(pair) NS_PARAM_TYPE_I pair
#define NS_PARAM_TYPE_I(type, name) type
#define NS_PARAM_NAME(pair) NS_PARAM_NAME_I pair
#define NS_PARAM_NAME_I(type, name) name
#define NS_PARAM_MEMBER(pair) NS_PARAM_MEMBER_I pair
#define NS_PARAM_MEMBER_I(type, name) ::NS_service::type name{};
#define NS_PARAM_VISIT(pair) NS_PARAM_VISIT_I pair
#define NS_PARAM_VISIT_I(type, name) v(#name, self.name);
#define NS_PARAM_DECL(pair) NS_PARAM_DECL_I pair
#define NS_PARAM_DECL_I(type, name) const ::NS_service::type &name
#define NS_PARAM_ARG(pair) NS_PARAM_ARG_I pair
#define NS_PARAM_ARG_I(type, name) name
#define NS_PARAM_FROM(pair) NS_PARAM_FROM_I pair
#define NS_PARAM_FROM_I(type, name) request.name
