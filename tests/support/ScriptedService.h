#pragma once

#include "ServiceSoap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <any>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

/// What a test changes about the service, and what the window under test called.
struct ServiceScript
{
    /// Every operation called, in order.
    QStringList calls;
    /// Answers replacing the server's, by operation name (the operation's result type inside; anything for
    /// an operation without a result).
    std::map<QString, std::any> answers;
    /// Operations that fail: true for a transport failure, false for a SOAP fault.
    std::map<QString, bool> failures;
    /// The arguments of every call as text, by operation, oldest first (records as empty texts).
    std::map<QString, QList<QStringList>> arguments;

    /// The arguments of every call of `operation`, oldest first.
    QList<QStringList> argumentsOf(const QString &operation) const
    {
        const auto found = arguments.find(operation);
        return found == arguments.end() ? QList<QStringList>() : found->second;
    }
    /// The arguments of the last call of `operation`, empty when it was not called.
    QStringList lastArguments(const QString &operation) const
    {
        const QList<QStringList> all = argumentsOf(operation);
        return all.isEmpty() ? QStringList() : all.last();
    }
};

namespace scripted_detail {

/// An argument as the test compares it: strings as they are, numbers in decimal, booleans as "true" or
/// "false", string lists joined by commas.
template <class T> QString argumentText(const T &value)
{
    if constexpr (std::is_same_v<T, QString>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_integral_v<T>) {
        return QString::number(value);
    } else if constexpr (std::is_same_v<T, NS_service::TXSDecimal>) {
        return value.text();
    } else if constexpr (std::is_same_v<T, QStringList>) {
        return value.join(u',');
    } else {
        return QString();
    }
}

template <class T> T answerOf(const std::any &answer)
{
    if constexpr (!std::is_void_v<T>) {
        return std::any_cast<T>(answer);
    }
}

} // namespace scripted_detail

#define SCRIPTED_ARGUMENT_TEXT(pair) ::scripted_detail::argumentText(NS_PARAM_NAME(pair))

/// A proxy in front of the real one: it records every call and its arguments in the script, fails the
/// operations the script fails, answers the ones it has answers for and forwards the rest. A test that
/// must change a real answer derives from it and overrides that operation, calling this class's.
class ScriptedService : public NS_service::ServiceSoap
{
public:
    ScriptedService(std::unique_ptr<NS_service::ServiceSoap> inner, ServiceScript &script)
        : m_inner(std::move(inner)), m_script(script)
    {}

#define SERVICE_OPERATION(name_, result_, ...)                                                                         \
    NS_service::ResultType<NS_service::result_> name_(NS_FOR_EACH_COMMA(NS_PARAM_DECL, __VA_ARGS__)) override          \
    {                                                                                                                  \
        const QString operation_ = QStringLiteral(#name_);                                                             \
        record(operation_, QStringList{NS_FOR_EACH_COMMA(SCRIPTED_ARGUMENT_TEXT, __VA_ARGS__)});                       \
        if (const auto answer_ = m_script.answers.find(operation_); answer_ != m_script.answers.end()) {               \
            return scripted_detail::answerOf<NS_service::ResultType<NS_service::result_>>(answer_->second);            \
        }                                                                                                              \
        return m_inner->name_(NS_FOR_EACH_COMMA(NS_PARAM_ARG, __VA_ARGS__));                                           \
    }
#include "ServiceOperations.def"
#undef SERVICE_OPERATION

protected:
    /// Records the call, then throws the scripted failure, if any.
    void record(const QString &operation, QStringList arguments)
    {
        m_script.calls << operation;
        m_script.arguments[operation] << std::move(arguments);
        if (const auto failure = m_script.failures.find(operation); failure != m_script.failures.end()) {
            if (failure->second) {
                throw NS_service::TransportError(QStringLiteral("scripted"));
            }
            throw NS_service::ServiceFault(QStringLiteral("scripted"), QStringLiteral("soap:Receiver"));
        }
    }

    std::unique_ptr<NS_service::ServiceSoap> m_inner;
    ServiceScript &m_script;
};

#undef SCRIPTED_ARGUMENT_TEXT
