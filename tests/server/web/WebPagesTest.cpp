// The server's own web pages, through handle() with crafted requests.
#include "WebPages.h"
#include "GroupRegistry.h"
#include "MembersFixture.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

/// One answer with every header, as a browser would see it.
struct Answer
{
    // Stays 0 until ask() copies the response status in.
    int status = 0;
    QString body;
    // Kept as an ordered list of pairs rather than a map, so headers keep the order and spelling
    // the response gave them.
    QList<std::pair<QString, QString>> headers;

    // Linear scan with a case-insensitive name match, so "set-cookie" finds "Set-Cookie". The
    // first match wins, and an absent header gives an empty QString. That empty result lets
    // token() and cookie() return empty, which the tests check with isEmpty().
    QString header(const QString &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) {
                return value;
            }
        }
        return {};
    }
    /// The hidden CSRF field of the page's form.
    QString token() const { return QRegularExpression(u"name=\"csrf\" value=\"([^\"]*)\""_s).match(body).captured(1); }
    /// "simcsrf=..." of Set-Cookie, as the browser sends it back.
    QString cookie() const { return header(u"Set-Cookie"_s).section(u';', 0, 0); }
};

// Test fixture that builds a fresh sim::WebPages for every request but always with the same
// m_secret. A token handed out by one instance therefore still validates when a later instance
// receives the POST. The MembersFixture helpers addUser, as, scalar and serve provide the users,
// the client calls and the database checks used below.
class WebPagesTest : public MembersFixture
{
protected:
    // Calls handle() directly instead of going through serve(), so the test sees every response
    // header, including Set-Cookie. An empty cookie sends no cookie header at all, which is how
    // the "no cookie" cases are built. POST fields go into the form and any other method's fields
    // go into the query string.
    Answer ask(const QString &method, const QString &path, const QMap<QString, QString> &fields,
               const QString &cookie = QString())
    {
        sim::HttpRequest request;
        request.method = method;
        request.path = path;
        (method == u"POST"_s ? request.form : request.query) = fields;
        if (!cookie.isEmpty()) {
            // The key is lower-case, the form in which the pages look up the cookie header.
            request.headers.insert(u"cookie"_s, cookie);
        }
        sim::HttpResponse response;
        sim::WebPages pages(*m_world, m_secret);
        // EXPECT rather than ASSERT, so an unhandled path is reported with its name and the test
        // goes on. Because of this, ask() only suits paths the pages are meant to handle.
        EXPECT_TRUE(pages.handle(request, response)) << path.toStdString();
        return {response.status, QString::fromStdString(response.body), response.headers};
    }
    // Goes through the fixture's serve(), whose Page carries the handled flag that
    // LeavesOtherRequestsAlone checks. No cookie or token is attached, so a POST made this way
    // would fail the token check.
    Page request(const QString &method, const QString &path, const QMap<QString, QString> &fields = {})
    {
        sim::WebPages pages(*m_world, m_secret);
        return serve(pages, method, path, fields);
    }
    /// Posts as a browser does: the form page first, then the form with its token and the cookie.
    Page post(const QString &path, QMap<QString, QString> fields)
    {
        const Answer form = ask(u"GET"_s, path, {});
        fields.insert(u"csrf"_s, form.token());
        const Answer answer = ask(u"POST"_s, path, fields, form.cookie());
        Page page;
        // Set without checking, because ask() has already expected handle() to return true.
        page.handled = true;
        page.status = answer.status;
        page.body = answer.body;
        // Only the Location header is copied, for the redirect checks in
        // LoginRedirectsWithinTheSiteOnly.
        page.location = answer.header(u"Location"_s);
        return page;
    }
    Page get(const QString &path, const QMap<QString, QString> &query = {}) { return request(u"GET"_s, path, query); }

    // One random secret per test object. The "signed with another secret" case needs a second,
    // different one to produce a token that fails here.
    QByteArray m_secret = sim::CsrfGuard::randomSecret();
};

TEST_F(WebPagesTest, RegistrationCreatesTheUser)
{
    const Page form = get(u"/dnt/register.aspx"_s);
    EXPECT_EQ(form.status, 200);
    EXPECT_TRUE(form.body.contains(u"name=\"password2\""_s));

    const Page done = post(u"/dnt/register.aspx"_s,
                           {{u"user"_s, u"新股民"_s}, {u"password"_s, u"abcdef"_s}, {u"password2"_s, u"abcdef"_s}});
    EXPECT_EQ(done.status, 200);
    EXPECT_TRUE(done.body.contains(u"注册成功"_s));
    EXPECT_TRUE(done.body.contains(u"10001"_s));
    EXPECT_TRUE(sim::UserRegistry::verify(*m_world, u"新股民"_s, u"abcdef"_s));
}

TEST_F(WebPagesTest, RefusedRegistrationKeepsTheNameButNotThePassword)
{
    // The existing user makes the first case hit the name-taken message.
    addUser(u"老股民"_s);
    const struct
    {
        QString name, password, again, message;
    } cases[] = {
        {u"老股民"_s, u"abcdef"_s, u"abcdef"_s, u"已被注册"_s},
        {u"新人"_s, u"abcdef"_s, u"abcxyz"_s, u"两次输入的密码不一致"_s},
        {u"新人"_s, u"abc"_s, u"abc"_s, u"至少需要6个字符"_s},
        {u"新 人"_s, u"abcdef"_s, u"abcdef"_s, u"不能包含空格"_s},
    };
    // Each case runs a full GET-then-POST through post(). The refusal page must echo the name back
    // into a value attribute, and it must not echo the password into one.
    for (const auto &c : cases) {
        const Page page = post(u"/dnt/register.aspx"_s,
                               {{u"user"_s, c.name}, {u"password"_s, c.password}, {u"password2"_s, c.again}});
        EXPECT_TRUE(page.body.contains(c.message)) << c.message.toStdString();
        EXPECT_TRUE(page.body.contains(u"value=\""_s + c.name + u'"')) << c.name.toStdString();
        EXPECT_FALSE(page.body.contains(u"value=\""_s + c.password + u'"'));
    }
    // No case created 新人, not even the one whose password was long enough, because its
    // confirmation did not match.
    EXPECT_FALSE(sim::UserRegistry::verify(*m_world, u"新人"_s, u"abcdef"_s));
}

TEST_F(WebPagesTest, UserSuppliedTextIsEscaped)
{
    const QString evil = u"<script>x</script>"_s;
    // The passwords differ on purpose, so the page is refused and has to echo the name. Markup in
    // both the name and the invite field must then come back escaped.
    const Page refused = post(
        u"/dnt/register.aspx"_s,
        {{u"user"_s, u"\"><b>"_s}, {u"password"_s, u"abcdef"_s}, {u"password2"_s, u"other1"_s}, {u"invite"_s, evil}});
    EXPECT_FALSE(refused.body.contains(u"\"><b>"_s));
    EXPECT_TRUE(refused.body.contains(u"&quot;&gt;&lt;b&gt;"_s));
    EXPECT_FALSE(refused.body.contains(evil));

    // A user whose name is markup: their /user/ page must show the name escaped as well.
    addUser(evil);
    const Page home = get(u"/user/"_s + evil);
    EXPECT_EQ(home.status, 200);
    EXPECT_FALSE(home.body.contains(evil));
    EXPECT_TRUE(home.body.contains(u"&lt;script&gt;"_s));
}

TEST_F(WebPagesTest, PasswordChangePage)
{
    addUser(u"张三"_s, u"secret"_s);
    // A wrong old password is refused before the good one is tried, so the later verify() shows
    // that only the second post changed the password.
    const Page wrong =
        post(u"/user/password"_s,
             {{u"user"_s, u"张三"_s}, {u"password"_s, u"nope"_s}, {u"new"_s, u"better1"_s}, {u"new2"_s, u"better1"_s}});
    EXPECT_TRUE(wrong.body.contains(u"原密码错误"_s));
    const Page done = post(
        u"/user/password"_s,
        {{u"user"_s, u"张三"_s}, {u"password"_s, u"secret"_s}, {u"new"_s, u"better1"_s}, {u"new2"_s, u"better1"_s}});
    EXPECT_TRUE(done.body.contains(u"密码已修改"_s));
    EXPECT_TRUE(sim::UserRegistry::verify(*m_world, u"张三"_s, u"better1"_s));
}

TEST_F(WebPagesTest, TeacherCreatesAGroupAndItsPageListsMembers)
{
    addUser(u"王老师"_s);
    // Same form with a wrong password first; no group should come of it.
    const Page wrong = post(u"/group/create"_s, {{u"user"_s, u"王老师"_s},
                                                 {u"password"_s, u"nope"_s},
                                                 {u"group"_s, u"三班"_s},
                                                 {u"start"_s, u"2026-12-09"_s},
                                                 {u"end"_s, u"2027-01-09"_s}});
    EXPECT_TRUE(wrong.body.contains(u"用户名或密码错误"_s));
    const Page done = post(u"/group/create"_s, {{u"user"_s, u"王老师"_s},
                                                {u"password"_s, u"secret"_s},
                                                {u"group"_s, u"三班"_s},
                                                {u"start"_s, u"2026-12-09"_s},
                                                {u"end"_s, u"2027-01-09"_s}});
    EXPECT_TRUE(done.body.contains(u"创建成功"_s)) << done.body.toStdString();
    // The group is looked up through the client API by the admin's name, confirming the web form
    // and the client see the same data.
    const auto group = as(u"王老师"_s)->Group_getGroupByAdminName(u"王老师"_s);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GroupName, u"三班"_s);

    const Page page = get(u"/group/"_s + *group->GroupID);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains(u"2027-01-09"_s));
    // Unknown group ids and unknown user names both answer 404 rather than an empty page.
    EXPECT_EQ(get(u"/group/999"_s).status, 404);
    EXPECT_EQ(get(u"/user/nobody"_s).status, 404);
}

TEST_F(WebPagesTest, PaymentPagesUpgradeAndRecharge)
{
    addUser(u"张三"_s);
    // The refused upgrade must leave a single row in accounts, so a failed password creates
    // nothing.
    EXPECT_TRUE(post(u"/vip"_s, {{u"user"_s, u"张三"_s}, {u"password"_s, u"bad"_s}}).body.contains(u"错误"_s));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts WHERE id > ?", 0), 1);
    post(u"/vip"_s, {{u"user"_s, u"张三"_s}, {u"password"_s, u"secret"_s}});
    // huiyuan_dengji of 1 shows the upgrade took effect.
    // FormsTakeOnlyPostsWithTheTokenOfTheirCookie checks it is 0 before an upgrade.
    EXPECT_EQ(as(QString())->checkLoginNew201003(u"张三"_s, u"secret"_s)->huiyuan_dengji, 1);
    // The account at index 1 of the user's list is the one the recharge form must offer and the
    // payment must credit.
    const qint64 vip = accountsOf(u"张三"_s).at(1);

    EXPECT_TRUE(get(u"/pay/recharge"_s, {{u"user"_s, u"张三"_s}}).body.contains(QString::number(vip)));
    const Page paid = post(u"/pay/recharge"_s, {{u"user"_s, u"张三"_s},
                                                {u"password"_s, u"secret"_s},
                                                {u"item"_s, u"cash"_s},
                                                {u"account"_s, QString::number(vip)},
                                                {u"yuan"_s, u"10"_s}});
    EXPECT_TRUE(paid.body.contains(u"支付成功"_s)) << paid.body.toStdString();
    // The expected cash is an exact integer in the column's own units. Changing either the
    // starting balance or what 10 yuan credits means changing this literal.
    EXPECT_EQ(scalar("SELECT cash FROM accounts WHERE id = ?", vip), 1'000'000'00 + 20'000'00);
}

TEST_F(WebPagesTest, PagesThatAskForThePasswordAreThrottledLikeTheLogin)
{
    addUser(u"张三"_s);
    // Five wrong guesses, "guess0" to "guess4", are enough to trip the throttle shared with the
    // login.
    for (int attempt = 0; attempt < 5; ++attempt) {
        post(u"/vip"_s, {{u"user"_s, u"张三"_s}, {u"password"_s, u"guess%1"_s.arg(attempt)}});
    }
    // The right password now gets the wrong-password answer, and the membership does not change.
    EXPECT_TRUE(post(u"/vip"_s, {{u"user"_s, u"张三"_s}, {u"password"_s, u"secret"_s}}).body.contains(u"错误"_s));
    // Still a single account, so the throttled upgrade did not run.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts WHERE id > ?", 0), 1);
}

TEST_F(WebPagesTest, LoginRedirectsWithinTheSiteOnly)
{
    addUser(u"张三"_s);
    const struct
    {
        QString next, location;
    } cases[] = {
        {u"/vip?user=x"_s, u"/vip?user=x"_s},
        {u"/x"_s, u"/x"_s},
        {u"/user/张三"_s, u"/user/%E5%BC%A0%E4%B8%89"_s},
        {QString(), u"/user/%E5%BC%A0%E4%B8%89"_s},
        // Browsers drop tabs and line breaks and read a backslash as a slash: each of these leaves the site.
        {u"//evil.example/"_s, u"/"_s},
        {u"/\\evil.example/"_s, u"/"_s},
        {u"/\t/evil.example/"_s, u"/"_s},
        {u"/\n/evil.example/"_s, u"/"_s},
        {u"\t//evil.example/"_s, u"/"_s},
        {u" //evil.example/"_s, u"/"_s},
        {u"/x\r\nSet-Cookie: a=b"_s, u"/"_s},
        {u"/\u200B/evil.example/"_s, u"/"_s},
        {u"http://evil.example/"_s, u"/"_s},
        {u"javascript:alert(1)"_s, u"/"_s},
        {u"evil.example"_s, u"/"_s},
    };
    // Every case logs in with the right password, so each one must answer 303. Only the Location
    // is under test: in-site paths are kept, non-ASCII ones are percent-encoded, an empty next
    // falls back to the user's own page, and anything else becomes "/".
    for (const auto &c : cases) {
        const Page page =
            post(u"/login"_s, {{u"user"_s, u"张三"_s}, {u"password"_s, u"secret"_s}, {u"next"_s, c.next}});
        EXPECT_EQ(page.status, 303) << c.next.toStdString();
        EXPECT_EQ(page.location, c.location) << c.next.toStdString();
    }
}

TEST_F(WebPagesTest, FormsTakeOnlyPostsWithTheTokenOfTheirCookie)
{
    addUser(u"张三"_s);
    // The first GET, made without a cookie, must hand out both a token and an HttpOnly simcsrf
    // cookie.
    const Answer form = ask(u"GET"_s, u"/vip"_s, {});
    ASSERT_FALSE(form.token().isEmpty());
    ASSERT_TRUE(form.cookie().startsWith(u"simcsrf="_s));
    EXPECT_TRUE(form.header(u"Set-Cookie"_s).contains(u"HttpOnly"_s));
    // A browser that has the cookie keeps it: the same token on every page.
    const Answer again = ask(u"GET"_s, u"/user/password"_s, {}, form.cookie());
    // An empty Set-Cookie on the second visit means the server kept the existing cookie. Its token
    // is the same even on a different path.
    EXPECT_TRUE(again.header(u"Set-Cookie"_s).isEmpty());
    EXPECT_EQ(again.token(), form.token());

    // A second cookie-less GET stands for another browser, with its own cookie and token pair.
    const Answer otherBrowser = ask(u"GET"_s, u"/vip"_s, {});
    // Same cookie but a fresh secret, so the token is well formed yet signed differently from what
    // m_secret accepts.
    const QString otherSecretToken = [&] {
        sim::HttpRequest request;
        request.method = u"GET"_s;
        request.path = u"/vip"_s;
        request.headers.insert(u"cookie"_s, form.cookie());
        sim::HttpResponse response;
        sim::WebPages(*m_world, sim::CsrfGuard::randomSecret()).handle(request, response);
        return Answer{response.status, QString::fromStdString(response.body), response.headers}.token();
    }();
    const struct
    {
        const char *what;
        QString token, cookie;
    } refused[] = {
        {"no token, no cookie", QString(), QString()},
        {"no token", QString(), form.cookie()},
        {"no cookie", form.token(), QString()},
        {"another browser's token", otherBrowser.token(), form.cookie()},
        {"another browser's cookie", form.token(), otherBrowser.cookie()},
        {"signed with another secret", otherSecretToken, form.cookie()},
        {"token cut short", form.token().chopped(1), form.cookie()},
        {"cookie of another length", form.token(), form.cookie() + u'A'},
    };
    const QMap<QString, QString> upgrade = {{u"user"_s, u"张三"_s}, {u"password"_s, u"secret"_s}};
    for (const auto &c : refused) {
        QMap<QString, QString> fields = upgrade;
        // An empty token leaves the csrf field out entirely rather than sending it empty.
        if (!c.token.isEmpty()) {
            fields.insert(u"csrf"_s, c.token);
        }
        const Answer answer = ask(u"POST"_s, u"/vip"_s, fields, c.cookie);
        // Every mismatch, including a token one character short or a cookie one character longer,
        // must get 403 with the security-check message.
        EXPECT_EQ(answer.status, 403) << c.what;
        EXPECT_TRUE(answer.body.contains(u"安全校验失败"_s)) << c.what;
    }
    // The level is still 0, so none of the refused posts upgraded the account, even though each
    // carried the right password.
    EXPECT_EQ(as(QString())->checkLoginNew201003(u"张三"_s, u"secret"_s)->huiyuan_dengji, 0);

    QMap<QString, QString> fields = upgrade;
    fields.insert(u"csrf"_s, form.token());
    // Other cookies of the site may come first.
    EXPECT_EQ(ask(u"POST"_s, u"/vip"_s, fields, u"theme=dark; "_s + form.cookie()).status, 200);
    EXPECT_EQ(as(QString())->checkLoginNew201003(u"张三"_s, u"secret"_s)->huiyuan_dengji, 1);
}

TEST_F(WebPagesTest, EveryFormCarriesAToken)
{
    // Each form page must hold exactly one form with a 43-character token. A POST with the cookie
    // but no token must get 403, so no form skips the check.
    for (const QString &path : {u"/dnt/register.aspx"_s, u"/user/password"_s, u"/group/create"_s, u"/pay/recharge"_s,
                                u"/vip"_s, u"/login"_s}) {
        const Answer page = ask(u"GET"_s, path, {});
        EXPECT_EQ(page.body.count(u"<form"_s), 1) << path.toStdString();
        EXPECT_EQ(page.token().size(), 43) << path.toStdString();
        EXPECT_EQ(ask(u"POST"_s, path, {{u"user"_s, u"x"_s}}, page.cookie()).status, 403) << path.toStdString();
    }
}

TEST_F(WebPagesTest, RegistrationRefusesFormulaNamesAndShortPasswords)
{
    const struct
    {
        QString name, password;
        bool created;
    } cases[] = {
        {u"=1+1"_s, u"abcdef"_s, false},     {u"+86138"_s, u"abcdef"_s, false}, {u"-2"_s, u"abcdef"_s, false},
        {u"@SUM(A1)"_s, u"abcdef"_s, false}, {u"a=b"_s, u"abcdef"_s, true},     {u"李-四"_s, u"abcdef"_s, true},
        {u"王五"_s, u"abcde"_s, false},
    };
    // The names are refused only for a leading "=", "+", "-" or "@"; the same characters further
    // in, as in "a=b" and "李-四", are accepted.
    for (const auto &c : cases) {
        const Page page = post(u"/dnt/register.aspx"_s,
                               {{u"user"_s, c.name}, {u"password"_s, c.password}, {u"password2"_s, c.password}});
        EXPECT_EQ(page.body.contains(u"注册成功"_s), c.created) << c.name.toStdString();
        EXPECT_EQ(sim::UserRegistry::verify(*m_world, c.name, c.password).has_value(), c.created)
            << c.name.toStdString();
        // The formula message is checked only where the password is long enough, so the
        // five-character password for 王五 is refused for its length alone.
        if (!c.created && c.password.size() >= 6) {
            EXPECT_TRUE(page.body.contains(u"用户名不能以“=”“+”“-”或“@”开头"_s)) << c.name.toStdString();
        }
    }
}

TEST_F(WebPagesTest, OverlongFieldsAreRefusedBeforeAnyWork)
{
    addUser(u"王老师"_s);
    // 65 characters is already too long for a group name.
    const QString longName = QString(65, u'班');
    const Page page = post(u"/group/create"_s, {{u"user"_s, u"王老师"_s},
                                                {u"password"_s, u"secret"_s},
                                                {u"group"_s, longName},
                                                {u"start"_s, u"2026-12-09"_s},
                                                {u"end"_s, u"2027-01-09"_s}});
    EXPECT_EQ(page.status, 400);
    EXPECT_TRUE(page.body.contains(u"提交的内容过长"_s));
    // A 400 with no group row shows the size check ran before anything was stored.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM groups WHERE id > ?", 0), 0);
    // A megabyte password is not even hashed.
    EXPECT_EQ(post(u"/user/password"_s, {{u"user"_s, u"王老师"_s},
                                         {u"password"_s, QString(1 << 20, u'x')},
                                         {u"new"_s, u"abcdefg"_s},
                                         {u"new2"_s, u"abcdefg"_s}})
                  .status,
              400);
    // The limit applies to GET query fields as well: a 65-character user on /invite gets 400.
    EXPECT_EQ(get(u"/invite"_s, {{u"user"_s, QString(65, u'x')}}).status, 400);
}

TEST_F(WebPagesTest, LeavesOtherRequestsAlone)
{
    // handled is false for paths outside these pages, so the server can pass them to its other
    // handlers.
    EXPECT_FALSE(get(u"/webservice/service.asmx"_s).handled);
    EXPECT_FALSE(get(u"/users"_s).handled);
    // /group is known, but a POST to it answers 405 instead of being passed on.
    EXPECT_EQ(post(u"/group"_s, {}).status, 405);
    EXPECT_EQ(get(u"/time/time_soft.html"_s).status, 200);
}

} // namespace
