/*
 * Runs the simtrader-call command line, which calls one operation of the trading service and
 * prints the answer as JSON. run turns the arguments into Options and then does one of four
 * things: it prints help, prints the WSDL for an address, logs in alone, or looks the operation
 * name up among the service's request types and hands it to call. call parses the NAME=VALUE
 * parameters into that request, logs in first when asked, and invokes it. guarded turns transport
 * errors and SOAP faults into exit codes, and run reports usage errors as Usage. An unknown name
 * is answered with up to five close names, chosen by edit distance.
 */
#include "CallCommand.h"

#include "JsonWriter.h"
#include "ParameterParser.h"
#include "ServiceSettings.h"
#include "ServiceSoap.h"
#include "ServiceWsdl.h"
#include "UsageError.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace NS_tools {

namespace {

// Filled by parseOptions. When login is set, user and password come from --login, and wsdl is
// never combined with login or an operation.
struct Options
{
    QString url;
    QString user;
    /// --login NAME PASSWORD: log in first, as the client does, then call as NAME.
    bool login = false;
    QString password;
    bool wsdl = false;
    bool help = false;
    QString operation;
    QStringList parameters;
};

Options parseOptions(const QStringList &arguments)
{
    Options options;
    // Options are read until the first argument that is not one. That argument becomes the
    // operation and everything after it becomes its parameters, even text that starts with a dash.
    // For example "--url=U Op a=1 --help" gives operation Op with parameters a=1 and --help, and
    // help stays unset.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Takes the value either after "=" in the same argument or from the next one. In the
        // second case it moves i past the value so the loop does not read it as an option. A bare
        // option as the last argument is a usage error.
        const auto valueOf = [&](const QString &option) {
            if (argument.startsWith(option + u'=')) {
                return argument.mid(option.size() + 1);
            }
            if (i + 1 >= arguments.size()) {
                throw UsageError(u"%1 needs a value"_s.arg(option));
            }
            return arguments.at(++i);
        };
        if (argument == "--help"_L1 || argument == "-h"_L1) {
            options.help = true;
        } else if (argument == "--wsdl"_L1) {
            options.wsdl = true;
        } else if (argument == "--url"_L1 || argument.startsWith("--url="_L1)) {
            options.url = valueOf(u"--url"_s);
        } else if (argument == "--user"_L1 || argument.startsWith("--user="_L1)) {
            const QString user = valueOf(u"--user"_s);
            // --user and --login may both be given, in either order, only if they name the same
            // user.
            if (options.login && user != options.user) {
                throw UsageError(u"--user and --login name different users"_s);
            }
            options.user = user;
        } else if (argument == "--login"_L1) {
            // --login consumes the next two arguments as name and password, so it needs both.
            if (i + 2 >= arguments.size()) {
                throw UsageError(u"--login needs a NAME and a PASSWORD"_s);
            }
            const QString user = arguments.at(++i);
            if (!options.user.isEmpty() && user != options.user) {
                throw UsageError(u"--user and --login name different users"_s);
            }
            options.user = user;
            options.password = arguments.at(++i);
            options.login = true;
        } else if (argument.startsWith(u'-')) {
            throw UsageError(u"unknown option %1"_s.arg(argument));
        } else {
            options.operation = argument;
            options.parameters = arguments.mid(i + 1);
            break;
        }
    }
    // Help skips the checks below, so --help is answered even without an operation.
    if (options.help) {
        return options;
    }
    // With --wsdl, an operation and --login all given, the login message wins. --user is not
    // checked against --wsdl.
    if (options.wsdl && (!options.operation.isEmpty() || options.login)) {
        throw UsageError(options.login ? u"--wsdl takes no --login"_s : u"--wsdl takes no operation"_s);
    }
    // --login with no operation passes, and run then logs in alone and prints the login answer.
    if (!options.wsdl && !options.login && options.operation.isEmpty()) {
        throw UsageError(u"no operation given"_s);
    }
    return options;
}

/// The login answer when it is a refusal: its errCode and text.
std::optional<QString> loginRefusal(const NS_service::ResultType<NS_service::LoginInfo201003> &answer)
{
    // Both an empty answer and a nonzero errCode count as a refusal. The text falls back to empty
    // when the answer carries no information.
    if (!answer) {
        return u"the login answer is empty"_s;
    }
    if (answer->errCode != 0) {
        return u"login refused (%1): %2"_s.arg(answer->errCode).arg(answer->information.value_or(QString()));
    }
    return std::nullopt;
}

/// Runs `work`, turning the binding's two failures into their messages and exit codes.
template <class Work> int guarded(QTextStream &err, Work &&work)
{
    using namespace NS_service;
    // Only these two errors become exit codes here. Any other exception goes on to run, which
    // reports usage errors as Usage and other standard exceptions as Fault.
    try {
        return work();
    } catch (const TransportError &error) {
        err << networkFailureText() << '\n' << error.detail() << '\n';
        return CallCommand::NetworkFailure;
    } catch (const ServiceFault &error) {
        err << error.reason();
        if (!error.code().isEmpty()) {
            err << " ["_L1 << error.code() << ']';
        }
        err << '\n';
        return CallCommand::Fault;
    }
}

/// Logs in as the client does; the session stays open for later calls as the user from this machine.
/// Prints the answer when `out` is given. Answered, or Fault with the refusal on `err`.
int logIn(const Options &options, QTextStream *out, QTextStream &err)
{
    // The service object is made with an empty user name, as before any login.
    const auto answer =
        NS_service::GetServiceSoap(QString(), options.url)->checkLoginNew201003(options.user, options.password);
    // The answer is printed before it is checked, so a refused login is still shown in full.
    if (out) {
        *out << QString::fromUtf8(JsonWriter::toJson(answer));
    }
    if (const std::optional<QString> refusal = loginRefusal(answer)) {
        err << *refusal << '\n';
        return CallCommand::Fault;
    }
    return CallCommand::Answered;
}

template <class Request> int call(const Options &options, QTextStream &out, QTextStream &err)
{
    using namespace NS_service;
    // The parameters are parsed before guarded and before any login, so a parse error stops the
    // call before the service is reached.
    const Request request = ParameterParser::parse<Request>(options.parameters);
    return guarded(err, [&] {
        if (options.login) {
            // No output stream is passed, so stdout carries only the operation's answer and not
            // the login's.
            if (const int code = logIn(options, nullptr, err); code != CallCommand::Answered) {
                return code;
            }
        }
        const std::unique_ptr<ServiceSoap> service = GetServiceSoap(options.user, options.url);
        if constexpr (std::is_void_v<typename Request::Result>) {
            invoke(*service, request);
            // An operation without a result still prints JSON null, so an answered call always
            // prints one JSON value.
            out << QString::fromUtf8(JsonWriter::null());
        } else {
            out << QString::fromUtf8(JsonWriter::toJson(invoke(*service, request)));
        }
        return int(CallCommand::Answered);
    });
}

// Computes the Levenshtein distance using a single row. Before row[j] is overwritten, its old
// value is saved as the next diagonal, that is, the top-left cell of the full table. For example,
// "cat" and "cut" differ by one substitution and give 1.
int editDistance(const QString &a, const QString &b)
{
    std::vector<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j) {
        row[j] = int(j);
    }
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

QString CallCommand::usage()
{
    // %1 is filled with the default service address from the settings.
    return uR"usage(Usage: simtrader-call [--url URL] [--user NAME | --login NAME PASSWORD] OPERATION [NAME=VALUE ...]
       simtrader-call [--url URL] --login NAME PASSWORD
       simtrader-call --wsdl [--url URL]
       simtrader-call --help

Calls one operation of the trading service and prints the answer as JSON.

  --url URL    service address (default: %1)
  --user NAME  user name the header password is made for (default: none, as before login)
  --login NAME PASSWORD
               log in first, as the client does, then call as NAME. The service takes changes
               and private reads only from a client that logged in from the same machine; the
               login lasts, so later calls with --user NAME from there need no --login. Alone,
               it prints the login answer.
  --wsdl       print the service description (WSDL 1.1, SOAP 1.2) with URL as its address
  --help       print this text

Every parameter of the operation is required, once, as NAME=VALUE:
  string         the text as given
  int            a 32-bit integer
  boolean        true, false, 1 or 0
  decimal        a decimal number such as 12.50, sent as written
  ArrayOfString  items separated by commas; an empty value is an empty list
  a record       JSON keyed by element names, e.g. info='{"GroupID":"7","groupcount":3}'
Running an operation without parameters lists the ones it takes.

Exit status: 0 answered, 2 network failure, 3 SOAP fault or unreadable answer, 64 usage error.
)usage"_s.arg(NS_service::ServiceSettings::values().defaultAddress);
}

QStringList CallCommand::similarOperations(const QString &name)
{
    // Case is ignored on both sides of the comparison.
    const QString wanted = name.toLower();
    std::vector<std::pair<int, QString>> close;
    for (const std::string_view operation : NS_service::Op::operationNames) {
        const QString candidate = QString::fromLatin1(operation.data(), qsizetype(operation.size()));
        const QString lower = candidate.toLower();
        int distance = editDistance(wanted, lower);
        // A wanted name of four or more characters that appears inside an operation name counts as
        // distance 1 at most. So "grouplist" is offered Group_query_GroupList even though many
        // edits separate them.
        if (wanted.size() >= 4 && lower.contains(wanted)) {
            distance = std::min(distance, 1);
        }
        // The limit grows with the name's length: it is 2 for up to 11 characters and then a
        // quarter of the length, so a 12-character name allows 3.
        if (distance <= std::max<qsizetype>(2, wanted.size() / 4)) {
            close.emplace_back(distance, candidate);
        }
    }
    // stable_sort keeps the operationNames order among equal distances, and only the first five
    // names are returned.
    std::stable_sort(close.begin(), close.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (qsizetype i = 0; i < qsizetype(close.size()) && i < 5; ++i) {
        names << close[size_t(i)].second;
    }
    return names;
}

int CallCommand::run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    try {
        const Options options = parseOptions(arguments);
        if (options.help) {
            out << usage();
            return Answered;
        }
        if (options.wsdl) {
            // --wsdl without --url describes the default address.
            const QString address =
                options.url.isEmpty() ? NS_service::ServiceSettings::values().defaultAddress : options.url;
            out << QString::fromUtf8(NS_service::serviceWsdl(address));
            return Answered;
        }
        if (options.operation.isEmpty()) {
            return guarded(err, [&] { return logIn(options, &out, err); });
        }
        std::optional<int> code;
        // Every request type is visited. The first one whose operationName matches exactly is
        // called, and once code is set the later types are skipped.
        NS_service::Op::forEachOperation([&]<class Request>() {
            if (!code && options.operation == QLatin1String(Request::operationName)) {
                code = call<Request>(options, out, err);
            }
        });
        if (!code) {
            // An unmatched name is a usage error, with the suggestions appended only when at least
            // one is close enough.
            QString message = u"unknown operation \"%1\""_s.arg(options.operation);
            const QStringList similar = similarOperations(options.operation);
            if (!similar.isEmpty()) {
                message += u"; did you mean "_s + similar.join(u", "_s) + u'?';
            }
            throw UsageError(message);
        }
        return *code;
    } catch (const UsageError &error) {
        err << "simtrader-call: "_L1 << error.message() << '\n' << "Try simtrader-call --help.\n"_L1;
        return Usage;
    } catch (const std::exception &error) {
        // Nothing else is expected from the proxy; still, say what happened rather than abort.
        err << "simtrader-call: "_L1 << QString::fromUtf8(error.what()) << '\n';
        return Fault;
    }
}

} // namespace NS_tools
