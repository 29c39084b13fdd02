/*
 * Serves the site's own pages from one entry point, handle(), which matches the path against a
 * fixed route table and the /user/<name> and /group/<id> families, then applies its checks in a
 * fixed order: method, CSRF token on POST, field length, and a fresh token for form pages. Only
 * after those does it dispatch to a page builder. Builders that change data first check the name
 * and password in the posted form through signedIn(), then call the registries or Payments, which
 * refuse by throwing std::invalid_argument; each builder catches that and shows its message above
 * the form again. Ranking pages (user homes, group homes, group list) go through m_snapshot rather
 * than being built per request.
 */
#include "WebPages.h"

#include "AccountFigures.h"
#include "Formatting.h"
#include "GroupRegistry.h"
#include "HtmlPage.h"
#include "Payments.h"
#include "UserRegistry.h"

#include <QUrl>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

using H = HtmlPage;

/// No field of a form is longer than a password may be; a longer one is refused before any work.
constexpr int fieldCap = 64;
/// Except the address to go to after login.
constexpr int nextCap = 512;

// QUrl::toPercentEncoding encodes the UTF-8 bytes of everything except letters, digits and "-._~",
// so a name can be placed in a path or query without breaking it. For example, "a b" becomes
// "a%20b".
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The refusal's message is decoded as UTF-8 and shown to the user as the page's error notice.
QString refusalText(const std::invalid_argument &refusal)
{
    return QString::fromUtf8(refusal.what());
}

/// A money figure with its sign coloured.
QString gainCell(const NS_service::TXSDecimal &value)
{
    // A leading '-' marks a loss. Otherwise the figure counts as a gain only when it parses to a
    // positive number of fen. So "-3.20" gets class "down", "3.20" gets "up", and "0.00" or an
    // unparseable text gets no span.
    const QString text = value.text();
    const QString css = text.startsWith(u'-')                        ? u"down"_s
                        : Formatting::parseFen(text).value_or(0) > 0 ? u"up"_s
                                                                     : QString();
    return css.isEmpty() ? H::escape(text) : u"<span class=\""_s + css + u"\">"_s + H::escape(text) + u"</span>"_s;
}

/// `next` when it is a path of this site, percent-encoded for the Location header; else "/". Browsers drop
/// tabs and line breaks inside addresses and read "\\" as "/", so "/\t/evil.example/" and "/\\evil" would
/// both leave the site: any control, format or space character, or a backslash, refuses the address.
QString sameSitePath(const QString &next)
{
    // "//host/..." is a network-path reference that a browser resolves to another host, so only a
    // single leading slash counts as a path of this site.
    const bool path = next.startsWith(u'/') && !next.startsWith(u"//"_s);
    // QChar::isSpace also covers tab, line feed and the non-ASCII spaces, so a single such
    // character anywhere sends the login to "/".
    const bool plain = std::none_of(next.begin(), next.end(), [](QChar c) {
        return c == u'\\' || c.isSpace() || c.category() == QChar::Other_Control ||
               c.category() == QChar::Other_Format || c.category() == QChar::Other_Surrogate;
    });
    if (!path || !plain) {
        return u"/"_s;
    }
    // The listed characters stay as they are, so the path, query and fragment keep their
    // structure. '%' stays too, so an already encoded sequence passes unchanged. Everything else,
    // including non-ASCII text and quotes, is encoded, which keeps the Location header ASCII.
    return QString::fromLatin1(QUrl::toPercentEncoding(next, "/?&=#%:@!$'()*+,;~[]"));
}

/// A field longer than its cap, in the form or the query.
bool overlong(const HttpRequest &request)
{
    // Both the posted form and the query string are checked. A 65-character password, or a
    // 513-character "next", makes the request overlong.
    for (const QMap<QString, QString> *fields : {&request.form, &request.query}) {
        for (auto field = fields->begin(); field != fields->end(); ++field) {
            // Only the key "next" gets the larger cap; every other key, known or not, is held to
            // fieldCap.
            if (field.value().size() > (field.key() == u"next"_s ? nextCap : fieldCap)) {
                return true;
            }
        }
    }
    return false;
}

/// A POST form that carries the CSRF token.
QString guardedForm(const QString &action, const QString &fields, const QString &button, const QString &csrf)
{
    // The token travels as a hidden field named by CsrfGuard::FieldName, so it comes back with the
    // form's other fields on submit.
    return H::form(action, fields + H::hidden(CsrfGuard::FieldName.toString(), csrf), button);
}

QList<std::pair<QString, QString>> amountChoices()
{
    // Values are whole yuan as recharge() reads them with toInt(); the labels are what the select
    // shows.
    return {{u"10"_s, u"10元"_s}, {u"50"_s, u"50元"_s}, {u"100"_s, u"100元"_s}, {u"500"_s, u"500元"_s}};
}

} // namespace

// Returns false only for a path outside the route table and outside /user/ and /group/, leaving
// the request unanswered by this handler. Every other request gets a response here, even when it
// is refused.
bool WebPages::handle(const HttpRequest &request, HttpResponse &response)
{
    const QString &path = request.path;
    // HEAD is accepted wherever GET is, so a HEAD request runs the same page code as a GET.
    const bool get = request.method == u"GET"_s || request.method == u"HEAD"_s;
    const bool post = request.method == u"POST"_s;
    auto page = [&](const QString &html) {
        response.setHtml(html);
        return true;
    };
    // Pages that take a form answer GET and POST, the others GET only.
    struct Route
    {
        QString path;
        bool takesForm;
    };
    // Built once on first use. The order of entries does not matter because lookup is by exact
    // path.
    static const QList<Route> routes = {
        {u"/"_s, false},
        {u"/dnt/register.aspx"_s, true},
        {u"/user/password"_s, true},
        {u"/group"_s, false},
        {u"/group/create"_s, true},
        {u"/invite"_s, false},
        {u"/pay/recharge"_s, true},
        {u"/vip"_s, true},
        {u"/chat/login"_s, false},
        {u"/login"_s, true},
        {u"/ret/pwdz.aspx"_s, false},
        {u"/time/time_soft.html"_s, false},
    };
    // The two exclusions keep the form pages /user/password and /group/create out of the
    // snapshot-served families, so they keep their route entry and their token.
    const bool userPage = path.startsWith(u"/user/"_s) && path != u"/user/password"_s;
    const bool groupPage = path.startsWith(u"/group/"_s) && path != u"/group/create"_s;
    const auto route = std::find_if(routes.begin(), routes.end(), [&](const Route &r) { return r.path == path; });
    if (route == routes.end() && !userPage && !groupPage) {
        return false;
    }
    // Anything other than GET or HEAD is refused unless it is a POST to a form route. A POST to
    // "/group" or to "/user/x" gets 405 with "Allow: GET"; a PUT to "/login" gets 405 with "Allow:
    // GET, POST".
    if (!get && !(post && route != routes.end() && route->takesForm)) {
        response.setHtml(H::document(u"不支持的请求"_s, H::notice(u"此页面不接受这种请求。"_s, true)), 405);
        response.headers.append({u"Allow"_s, route != routes.end() && route->takesForm ? u"GET, POST"_s : u"GET"_s});
        return true;
    }
    // The token is checked before any field is read, so a POST without a valid token never reaches
    // validation, the password check or the registries.
    if (post && !m_csrf.accepts(request)) {
        response.setHtml(
            H::document(u"请求被拒绝"_s, H::notice(u"安全校验失败：表单缺少校验码或校验码不正确。请回到原页面，"
                                                   u"刷新后重新提交。"_s,
                                                   true)),
            403);
        return true;
    }
    // This runs after the CSRF check and applies to GET queries as well as POST forms.
    if (overlong(request)) {
        response.setHtml(
            H::document(u"内容过长"_s, H::notice(u"提交的内容过长：每一项最多%1个字符。"_s.arg(fieldCap), true)), 400);
        return true;
    }
    // Pages with a form: the token that their POST must bring back; the page is this browser's alone.
    QString csrf;
    // A token is issued only for form pages, and "no-store" keeps a page carrying this browser's
    // token out of caches.
    if (route != routes.end() && route->takesForm) {
        csrf = m_csrf.tokenFor(request, response);
        response.headers.append({u"Cache-Control"_s, u"no-store"_s});
    }

    // The public pages rank accounts: computed once per market step or change, read beside the writer.
    if (userPage) {
        // mid(6) drops "/user/", leaving the user name. The page is produced through
        // m_snapshot.serve, keyed by the full path, and userHome's return value is not used.
        m_snapshot.serve(path, response, [&](HttpResponse &page) { userHome(path.mid(6), page); });
        return true;
    }
    if (groupPage) {
        bool ok = false;
        // mid(7) drops "/group/". "/group/12" gives id 12, while "/group/abc", "/group/0" or
        // "/group/-3" fail the check below and get 404 without touching the snapshot.
        const qint64 id = path.mid(7).toLongLong(&ok);
        if (!ok || id <= 0) {
            response.setHtml(H::document(u"没有这个团队"_s, H::notice(u"团队编号错误。"_s, true)), 404);
            return true;
        }
        m_snapshot.serve(path, response, [&](HttpResponse &page) { groupHome(id, page); });
        return true;
    }
    if (path == u"/"_s) {
        return page(home());
    }
    if (path == u"/dnt/register.aspx"_s) {
        return page(registration(request, csrf));
    }
    if (path == u"/user/password"_s) {
        return page(passwordChange(request, csrf));
    }
    if (path == u"/group"_s) {
        // The list is served through the snapshot as well, keyed by "/group".
        m_snapshot.serve(path, response, [&](HttpResponse &list) { list.setHtml(groupList()); });
        return true;
    }
    if (path == u"/group/create"_s) {
        return page(groupCreation(request, csrf));
    }
    if (path == u"/invite"_s) {
        return page(invitation(request));
    }
    if (path == u"/pay/recharge"_s) {
        return page(recharge(request, csrf));
    }
    if (path == u"/vip"_s) {
        return page(membership(request, csrf));
    }
    if (path == u"/chat/login"_s) {
        return page(chat(request));
    }
    if (path == u"/login"_s) {
        return login(request, response, csrf);
    }
    if (path == u"/ret/pwdz.aspx"_s) {
        return page(passwordRecovery());
    }
    // Every other route has been handled above, so only "/time/time_soft.html" reaches this line.
    return page(clock());
}

// Credentials are read from the posted form only, never from the query, so a link cannot carry
// them. The name is trimmed but the password is taken exactly as typed.
std::optional<qint64> WebPages::signedIn(const HttpRequest &request) const
{
    const QString name = request.form.value(u"user"_s).trimmed();
    const QString password = request.form.value(u"password"_s);
    // A blank name or password is rejected here without calling the registry.
    if (name.isEmpty() || password.isEmpty()) {
        return std::nullopt;
    }
    // Behind the same throttle as the client's login, so the pages are no way around it.
    return UserRegistry::verifyThrottled(m_world, name, password, request.remoteAddress);
}

QString WebPages::home() const
{
    // A static menu: the same five links for every visitor, with nothing read from the world.
    const QString body = u"<p>欢迎来到明沼模拟炒股。用虚拟资金体验A股交易，和朋友、同学一起比赛。</p><ul>"_s +
                         u"<li>"_s + H::link(u"/dnt/register.aspx"_s, u"免费注册"_s) + u"</li><li>"_s +
                         H::link(u"/group"_s, u"团队与比赛"_s) + u"</li><li>"_s +
                         H::link(u"/group/create"_s, u"老师创建团队"_s) + u"</li><li>"_s +
                         H::link(u"/vip"_s, u"开通VIP会员"_s) + u"</li><li>"_s +
                         H::link(u"/ret/pwdz.aspx"_s, u"找回密码"_s) + u"</li></ul>"_s;
    return H::document(u"明沼模拟炒股"_s, body);
}

QString WebPages::registrationProblem(const QString &name, const QString &password)
{
    // The registry's own name rules come first. Only a name they accept goes on to the
    // first-character check below.
    if (QString problem = UserRegistry::nameProblem(name); !problem.isEmpty()) {
        return problem;
    }
    // A spreadsheet opening an exported list would run such a name as a formula.
    if (QStringView(u"=+-@").contains(name.front())) {
        return u"用户名不能以“=”“+”“-”或“@”开头。"_s;
    }
    // The length is counted in UTF-16 code units. "abc12" (5) is refused and "abc123" (6) passes.
    if (password.size() < MinimumPasswordLength) {
        return u"密码至少需要%1个字符。"_s.arg(MinimumPasswordLength);
    }
    return {};
}

QString WebPages::registration(const HttpRequest &request, const QString &csrf) const
{
    // The inviter is shown and carried in a hidden field so that it survives the POST round trip
    // of the form.
    const QString inviter = request.param(u"invite"_s).trimmed();
    // The trimmed name is echoed back into the form after a failed attempt; the passwords never
    // are.
    QString name = request.form.value(u"user"_s).trimmed();
    QString message;
    if (request.method == u"POST"_s) {
        const QString password = request.form.value(u"password"_s);
        QString problem = registrationProblem(name, password);
        // The confirmation is compared only after the name and password rules pass, so at most one
        // problem is shown at a time.
        if (problem.isEmpty() && password != request.form.value(u"password2"_s)) {
            problem = u"两次输入的密码不一致。"_s;
        }
        if (problem.isEmpty()) {
            try {
                // A refusal from create, for example of a taken name, lands in the catch below and
                // shows above a refilled form.
                const qint64 id = UserRegistry::create(m_world, name, password, false);
                // The new user's accounts are read in a separate transaction after create returns,
                // and are listed on the success page.
                const NS_service::ArrayOfAccountInfo accounts =
                    m_world.db.read([&](Transaction &tx) { return UserRegistry::accounts(tx, id); });
                QList<QStringList> rows;
                for (const NS_service::AccountInfo &account : accounts) {
                    rows.append({QString::number(account.accountID), H::escape(account.accountName.value_or(QString())),
                                 H::escape(account.accountType.value_or(QString()))});
                }
                const QString body = H::notice(u"注册成功！用户名：%1"_s.arg(name), false) +
                                     u"<p>请用模拟炒股软件登录，开始交易。您的账户：</p>"_s +
                                     H::table({u"账户ID"_s, u"账户名称"_s, u"账户类别"_s}, rows) + u"<p>"_s +
                                     H::link(u"/user/"_s + encoded(name), u"我的主页"_s) + u"</p>"_s;
                return H::document(u"注册成功"_s, body);
            } catch (const std::invalid_argument &refusal) {
                problem = refusalText(refusal);
            }
        }
        message = H::notice(problem, true);
    }
    QString fields;
    if (!inviter.isEmpty()) {
        fields += u"<p>邀请人："_s + H::escape(inviter) + u"</p>"_s + H::hidden(u"invite"_s, inviter);
    }
    fields += H::input(u"用户名"_s, u"user"_s, u"text"_s, name, u"1到20个字符，可以用中文，不能有空格"_s) +
              H::input(u"密码"_s, u"password"_s, u"password"_s, QString(), u"至少6个字符"_s) +
              H::input(u"确认密码"_s, u"password2"_s, u"password"_s);
    return H::document(u"免费注册"_s, message + guardedForm(u"/dnt/register.aspx"_s, fields, u"注册"_s, csrf));
}

QString WebPages::passwordChange(const HttpRequest &request, const QString &csrf) const
{
    // The name comes from param(), so a link carrying ?user=... prefills the field.
    const QString name = request.param(u"user"_s).trimmed();
    QString message;
    if (request.method == u"POST"_s) {
        const QString fresh = request.form.value(u"new"_s);
        QString problem;
        // The new password is checked for length and confirmation before the registry is called.
        // The old password goes to changePassword unchanged, along with the name.
        if (fresh.size() < MinimumPasswordLength) {
            problem = u"新密码至少需要%1个字符。"_s.arg(MinimumPasswordLength);
        } else if (fresh != request.form.value(u"new2"_s)) {
            problem = u"两次输入的新密码不一致。"_s;
        }
        if (problem.isEmpty()) {
            try {
                UserRegistry::changePassword(m_world, name, request.form.value(u"password"_s), fresh);
                // On success only the notice is returned, with no form, so the old password cannot
                // simply be resubmitted from this page.
                return H::document(u"修改密码"_s, H::notice(u"密码已修改，请用新密码登录。"_s, false));
            } catch (const std::invalid_argument &refusal) {
                problem = refusalText(refusal);
            }
        }
        message = H::notice(problem, true);
    }
    const QString fields = H::input(u"用户名"_s, u"user"_s, u"text"_s, name) +
                           H::input(u"原密码"_s, u"password"_s, u"password"_s) +
                           H::input(u"新密码"_s, u"new"_s, u"password"_s, QString(), u"至少6个字符"_s) +
                           H::input(u"确认新密码"_s, u"new2"_s, u"password"_s);
    return H::document(u"修改密码"_s, message + guardedForm(u"/user/password"_s, fields, u"修改密码"_s, csrf));
}

bool WebPages::userHome(const QString &name, HttpResponse &response) const
{
    struct Account
    {
        NS_service::AccountInfo info;
        bool isPublic = false;
    };
    struct Found
    {
        bool exists = false;
        int level = 0;
        QList<Account> accounts;
        NS_service::ArrayOfAccountInfoDetail details;
    };
    // The user, the visibility of each account and every figure are all read inside one
    // readSnapshot call, so the table rows come from a single view of the database.
    const Found found = m_world.db.readSnapshot([&](Transaction &tx) {
        Found result;
        Statement user = tx.prepare("SELECT id, level FROM users WHERE name = ?");
        user.bindAll(name);
        // No row for the name leaves exists false, which becomes the 404 page below.
        if (!user.step()) {
            return result;
        }
        result.exists = true;
        // A level of 1 or more is shown as VIP below; any lower level is shown as an ordinary
        // member.
        result.level = int(user.int64(1));
        const qint64 id = user.int64(0);
        // The account figures are computed against the same transaction as the account rows.
        const AccountFigures figures(m_world, tx);
        for (const NS_service::AccountInfo &info : UserRegistry::accounts(tx, id)) {
            Statement open = tx.prepare("SELECT is_public FROM accounts WHERE id = ?");
            open.bindAll(qint64(info.accountID));
            // A missing accounts row counts as not public, the same as is_public = 0.
            const bool isPublic = open.step() && open.int64(0) != 0;
            result.accounts.append({info, isPublic});
            if (isPublic) {
                // Figures are collected only for public accounts, so private accounts add no row
                // to the table.
                result.details.append(*figures.detail(info.accountID));
            }
        }
        return result;
    });
    if (!found.exists) {
        response.setHtml(H::document(u"没有这个用户"_s, H::notice(u"没有找到用户“%1”。"_s.arg(name), true)), 404);
        return true;
    }
    QList<QStringList> rows;
    // Rows follow the order of found.details, which follows the order of the accounts returned by
    // UserRegistry::accounts.
    for (const NS_service::AccountInfoDetail &d : found.details) {
        rows.append({H::escape(d.id.value_or(QString())), H::escape(d.xianjinyue.text()),
                     H::escape(d.gupiaoshizhi.text()), H::escape(d.zongzichan.text()), gainCell(d.yingkuizonge),
                     gainCell(d.jinrishouyi), QString::number(d.jintianpaihang), gainCell(d.jinyueshouyi),
                     gainCell(d.jinnianshouyi), QString::number(d.jinnianpaihang)});
    }
    QStringList hidden;
    // Private accounts are listed by name only, with none of their figures.
    for (const Account &account : found.accounts) {
        if (!account.isPublic) {
            hidden.append(H::escape(account.info.accountName.value_or(QString())));
        }
    }
    QString body = u"<p>会员级别："_s + (found.level >= 1 ? u"VIP会员"_s : u"普通会员"_s) + u"</p>"_s +
                   H::table({u"账户ID"_s, u"现金余额"_s, u"股票市值"_s, u"总资产"_s, u"盈亏总额"_s, u"今日收益"_s,
                             u"今日排行"_s, u"今月收益"_s, u"今年收益"_s, u"今年排行"_s},
                            rows);
    if (!hidden.isEmpty()) {
        body += u"<p>未公开的账户："_s + hidden.join(u"、"_s) + u"</p>"_s;
    }
    response.setHtml(H::document(name + u"的主页"_s, body));
    return true;
}

QString WebPages::groupList() const
{
    const NS_service::ArrayOfGroupListInfo4BCB groups =
        m_world.db.readSnapshot([&](Transaction &tx) { return GroupRegistry::listRows(tx); });
    QList<QStringList> rows;
    for (const NS_service::GroupListInfo4BCB &g : groups) {
        rows.append({H::link(u"/group/"_s + g.id.value_or(QString()), g.name.value_or(QString())),
                     H::escape(g.admin.value_or(QString())), H::escape(g.starttime.value_or(QString())),
                     H::escape(g.endtime.value_or(QString())), H::escape(g.peopleCount.value_or(QString()))});
    }
    // With no groups the table is replaced by a sentence, but the creation link is shown in both
    // cases.
    const QString body =
        (rows.isEmpty()
             ? u"<p>还没有团队。</p>"_s
             : H::table({u"团队名称"_s, u"管理者"_s, u"比赛开始时间"_s, u"比赛结束时间"_s, u"已有人数"_s}, rows)) +
        u"<p>"_s + H::link(u"/group/create"_s, u"创建团队"_s) + u"。加入团队请在模拟炒股软件中选择“加入团队”。</p>"_s;
    return H::document(u"团队列表"_s, body);
}

bool WebPages::groupHome(qint64 groupId, HttpResponse &response) const
{
    struct Found
    {
        std::optional<NS_service::GroupInfo> info;
        QString admin;
        NS_service::ArrayOfAccountInfoDetail members;
    };
    const Found found = m_world.db.readSnapshot([&](Transaction &tx) {
        Found result;
        // An unknown id leaves info empty, and the lambda returns before any other query runs.
        result.info = GroupRegistry::info(tx, groupId);
        if (!result.info) {
            return result;
        }
        Statement admin =
            tx.prepare("SELECT u.name FROM groups g JOIN users u ON u.id = g.admin_user_id WHERE g.id = ?");
        admin.bindAll(groupId);
        // When the join finds no admin row, the admin is shown as an empty name rather than
        // failing the page.
        result.admin = admin.step() ? admin.text(0) : QString();
        const AccountFigures figures(m_world, tx);
        // Members come in the order rankedInGroup gives for the Day ranking, so the first column
        // is their rank for today within the group.
        result.members = figures.details(figures.rankedInGroup(groupId, AccountFigures::Day));
        return result;
    });
    if (!found.info) {
        response.setHtml(H::document(u"没有这个团队"_s, H::notice(u"没有这个团队。"_s, true)), 404);
        return true;
    }
    QList<QStringList> rows;
    for (const NS_service::AccountInfoDetail &d : found.members) {
        rows.append({QString::number(d.tuantijintianpaihang),
                     H::link(u"/user/"_s + encoded(d.loginName.value_or(QString())), d.loginName.value_or(QString())),
                     H::escape(d.zongzichan.text()), gainCell(d.jinrishouyi), gainCell(d.jinnianshouyi),
                     gainCell(d.yingkuizonge)});
    }
    // The start and end are converted from their wire form and shown as ISO dates.
    const QString period = GroupRegistry::dateFromWire(found.info->startTime).toString(Qt::ISODate) + u" 至 "_s +
                           GroupRegistry::dateFromWire(found.info->endTime).toString(Qt::ISODate);
    const QString body =
        u"<p>管理者："_s + H::escape(found.admin) + u"　比赛时间："_s + period + u"　会员数量："_s +
        QString::number(found.info->groupcount) + u"</p>"_s +
        (rows.isEmpty()
             ? u"<p>还没有成员。</p>"_s
             : H::table({u"今日排行"_s, u"登录名称"_s, u"总资产"_s, u"今日收益"_s, u"今年收益"_s, u"盈亏总额"_s},
                        rows));
    response.setHtml(H::document(found.info->GroupName.value_or(QString()), body));
    return true;
}

QString WebPages::groupCreation(const HttpRequest &request, const QString &csrf) const
{
    const QString name = request.form.value(u"user"_s).trimmed();
    const QString groupName = request.form.value(u"group"_s).trimmed();
    // The trading date is the default start. One month later is the default end; QDate::addMonths
    // clamps a day that the next month lacks to that month's last day.
    const QDate today = m_world.clock.tradingDate();
    const QString start = request.form.value(u"start"_s, today.toString(Qt::ISODate));
    const QString end = request.form.value(u"end"_s, today.addMonths(1).toString(Qt::ISODate));
    QString message;
    if (request.method == u"POST"_s) {
        QString problem;
        // The credentials are checked first, so a wrong password is reported before any date
        // problem.
        const std::optional<qint64> user = signedIn(request);
        const QDate first = QDate::fromString(start.trimmed(), Qt::ISODate);
        const QDate last = QDate::fromString(end.trimmed(), Qt::ISODate);
        if (!user) {
            problem = u"用户名或密码错误。"_s;
        } else if (!first.isValid() || !last.isValid()) {
            problem = u"日期格式应为“年-月-日”，例如 2026-12-09。"_s;
        } else if (last < today) {
            problem = u"比赛时间设定有误"_s;
        } else {
            try {
                // The new group's id forms the link to its home page.
                const qint64 id = GroupRegistry::create(m_world, *user, groupName, first, last);
                return H::document(u"创建团队"_s, H::notice(u"团队“%1”创建成功。"_s.arg(groupName), false) + u"<p>"_s +
                                                      H::link(u"/group/"_s + QString::number(id), u"团队主页"_s) +
                                                      u"。请重新登录模拟炒股软件，用“团队管理”审批成员。</p>"_s);
            } catch (const std::invalid_argument &refusal) {
                problem = refusalText(refusal);
            }
        }
        message = H::notice(problem, true);
    }
    // Every field except the password is echoed back, so a failed attempt keeps the entered name,
    // group and dates.
    const QString fields = H::input(u"用户名"_s, u"user"_s, u"text"_s, name) +
                           H::input(u"密码"_s, u"password"_s, u"password"_s) +
                           H::input(u"团队名称"_s, u"group"_s, u"text"_s, groupName) +
                           H::input(u"比赛开始时间"_s, u"start"_s, u"date"_s, start) +
                           H::input(u"比赛结束时间"_s, u"end"_s, u"date"_s, end);
    return H::document(u"创建团队"_s, u"<p>老师可以为班级或比赛创建一个团队，学生申请加入后由老师审批。</p>"_s +
                                          message + guardedForm(u"/group/create"_s, fields, u"创建团队"_s, csrf));
}

QString WebPages::invitation(const HttpRequest &request) const
{
    const QString name = request.param(u"user"_s).trimmed();
    // The name is percent-encoded into the invite query. An empty name yields an empty invite,
    // which registration() treats as having no inviter.
    const QString link = m_world.config.baseAddress() + u"/dnt/register.aspx?invite="_s + encoded(name);
    const QString body = u"<p>把下面的地址发给朋友，邀请他们免费注册明沼模拟炒股，一起练习、一起比赛：</p><p>"_s +
                         H::link(link, link) + u"</p>"_s;
    return H::document(u"邀请好友"_s, body);
}

QString WebPages::recharge(const HttpRequest &request, const QString &csrf) const
{
    const QString name = request.param(u"user"_s).trimmed();
    QString message;
    if (request.method == u"POST"_s) {
        QString problem;
        const std::optional<qint64> user = signedIn(request);
        // A missing or non-numeric amount reads as 0, and Payments receives it as is.
        const int yuan = request.form.value(u"yuan"_s).toInt();
        if (!user) {
            problem = u"用户名或密码错误。"_s;
        } else {
            try {
                // "coins" is the only value that buys coins; any other item, including none,
                // recharges cash.
                if (request.form.value(u"item"_s) == u"coins"_s) {
                    Payments::buyCoins(m_world, *user, yuan);
                    return H::document(u"充值"_s, H::notice(u"支付成功（模拟），已增加%1个明沼币。"_s.arg(
                                                                qint64(yuan) * Payments::CoinsPerYuan),
                                                            false));
                }
                // An account id that fails to parse reads as 0, and is passed on to rechargeCash.
                const qint64 account = request.form.value(u"account"_s).trimmed().toLongLong();
                Payments::rechargeCash(m_world, *user, account, yuan);
                return H::document(u"充值"_s,
                                   H::notice(u"支付成功（模拟），账户%1已增加资金%2元。"_s.arg(account).arg(
                                                 Formatting::fenText(qint64(yuan) * Payments::CashFenPerYuan)),
                                             false));
            } catch (const std::invalid_argument &refusal) {
                problem = refusalText(refusal);
            }
        }
        message = H::notice(problem, true);
    }
    QList<std::pair<QString, QString>> accounts;
    // Only when a name is given does the page look up that user's accounts to offer a choice.
    if (!name.isEmpty()) {
        m_world.db.read([&](Transaction &tx) {
            if (const std::optional<qint64> user = UserRegistry::userId(tx, name)) {
                for (const NS_service::AccountInfo &account : UserRegistry::accounts(tx, *user)) {
                    // Only accounts whose type equals "VIP账户", ignoring case, are offered for a
                    // cash recharge.
                    if (account.accountType.value_or(QString()).compare(u"VIP账户"_s, Qt::CaseInsensitive) == 0) {
                        accounts.append(
                            {QString::number(account.accountID), account.accountName.value_or(QString()) + u"（"_s +
                                                                     QString::number(account.accountID) + u"）"_s});
                    }
                }
            }
        });
    }
    QString fields =
        H::input(u"用户名"_s, u"user"_s, u"text"_s, name) + H::input(u"密码"_s, u"password"_s, u"password"_s) +
        H::select(u"充值项目"_s, u"item"_s,
                  {{u"cash"_s, u"VIP账户资金（10元等于20000资金）"_s}, {u"coins"_s, u"明沼币（1元等于1个）"_s}},
                  request.form.value(u"item"_s));
    // Without a known name, or with no VIP account, the account is typed as a free text id instead
    // of chosen from a list.
    fields += accounts.isEmpty() ? H::input(u"VIP账户ID"_s, u"account"_s, u"text"_s, request.form.value(u"account"_s))
                                 : H::select(u"VIP账户"_s, u"account"_s, accounts, request.form.value(u"account"_s));
    // After a failed POST the posted item, account and amount are passed back, so the choices stay
    // as they were.
    fields += H::select(u"金额"_s, u"yuan"_s, amountChoices(), request.form.value(u"yuan"_s));
    const QString body = u"<p>这是模拟支付：确认后不会产生任何真实付款。</p>"_s + message +
                         guardedForm(u"/pay/recharge"_s, fields, u"确认支付"_s, csrf);
    return H::document(u"充值"_s, body);
}

QString WebPages::membership(const HttpRequest &request, const QString &csrf) const
{
    const QString name = request.param(u"user"_s).trimmed();
    QString message;
    if (request.method == u"POST"_s) {
        // Membership needs only valid credentials; the form has no other field.
        const std::optional<qint64> user = signedIn(request);
        if (user) {
            Payments::becomeMember(m_world, *user);
            return H::document(u"VIP会员"_s,
                               H::notice(u"开通成功（模拟支付），您已是VIP会员。请重新登录模拟炒股软件。"_s, false));
        }
        message = H::notice(u"用户名或密码错误。"_s, true);
    }
    const QString benefits = u"<ul><li>卖空与平仓操作</li><li>查看高手的持股与交易记录</li>"
                             u"<li>交易总量统计</li><li>VIP账户：100万初始资金，可充值追加</li></ul>"_s;
    const QString fields =
        H::input(u"用户名"_s, u"user"_s, u"text"_s, name) + H::input(u"密码"_s, u"password"_s, u"password"_s);
    return H::document(u"VIP会员"_s, benefits + u"<p>这是模拟支付：确认后不会产生任何真实付款。</p>"_s + message +
                                         guardedForm(u"/vip"_s, fields, u"开通VIP会员"_s, csrf));
}

QString WebPages::chat(const HttpRequest &request) const
{
    const QString name = request.param(u"user"_s).trimmed();
    // The greeting appears only when a name is given, and the name is escaped there.
    return H::document(u"交流室"_s, (name.isEmpty() ? QString() : u"<p>"_s + H::escape(name) + u"，您好！</p>"_s) +
                                        u"<p>交流室暂未开放，请稍后再来。</p>"_s);
}

bool WebPages::login(const HttpRequest &request, HttpResponse &response, const QString &csrf) const
{
    // The name from param() serves both to refill the form and to build the default redirect to
    // that user's home.
    const QString name = request.param(u"user"_s).trimmed();
    const QString next = request.param(u"next"_s);
    QString message;
    if (request.method == u"POST"_s) {
        if (signedIn(request)) {
            // Only paths of this site: a login page must not send people elsewhere.
            response.redirect(next.isEmpty() ? u"/user/"_s + encoded(name) : sameSitePath(next));
            return true;
        }
        message = H::notice(u"用户名或密码错误。"_s, true);
    }
    const QString fields = H::input(u"用户名"_s, u"user"_s, u"text"_s, name) +
                           H::input(u"密码"_s, u"password"_s, u"password"_s) + H::hidden(u"next"_s, next);
    response.setHtml(H::document(u"登录"_s, message + guardedForm(u"/login"_s, fields, u"登录"_s, csrf)));
    return true;
}

QString WebPages::passwordRecovery() const
{
    // A static page: nothing is read from the world and no form is offered.
    return H::document(u"找回密码"_s,
                       u"<p>本站不保存您的邮箱或手机号码。忘记密码时，请联系客服或您所在团队的老师核实身份后重置。</p>"
                       u"<p>记得旧密码的用户可以在模拟炒股软件中选择“修改密码”。</p>"_s);
}

QString WebPages::clock() const
{
    // The client shows only the top-left corner of this page: keep it one short line.
    return u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body{margin:2px;font:12px sans-serif;"
           u"color:#0a2a6e}</style></head><body>"_s +
           Formatting::chinaTime(m_world.clock.now()).left(16) + u"</body></html>"_s;
}

} // namespace sim
