// The server's own web pages, through handle() with crafted requests.
#include "WebPages.h"
#include "GroupRegistry.h"
#include "MembersFixture.h"

using namespace Qt::StringLiterals;

namespace {

class WebPagesTest : public MembersFixture
{
protected:
    Page request(const QString &method, const QString &path, const QMap<QString, QString> &fields = {})
    {
        sim::WebPages pages(*m_world);
        return serve(pages, method, path, fields);
    }
    Page post(const QString &path, const QMap<QString, QString> &fields) { return request(u"POST"_s, path, fields); }
    Page get(const QString &path, const QMap<QString, QString> &query = {}) { return request(u"GET"_s, path, query); }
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
    for (const auto &c : cases) {
        const Page page = post(u"/dnt/register.aspx"_s,
                               {{u"user"_s, c.name}, {u"password"_s, c.password}, {u"password2"_s, c.again}});
        EXPECT_TRUE(page.body.contains(c.message)) << c.message.toStdString();
        EXPECT_TRUE(page.body.contains(u"value=\""_s + c.name + u'"')) << c.name.toStdString();
        EXPECT_FALSE(page.body.contains(u"value=\""_s + c.password + u'"'));
    }
    EXPECT_FALSE(sim::UserRegistry::verify(*m_world, u"新人"_s, u"abcdef"_s));
}

TEST_F(WebPagesTest, UserSuppliedTextIsEscaped)
{
    const QString evil = u"<script>x</script>"_s;
    const Page refused = post(
        u"/dnt/register.aspx"_s,
        {{u"user"_s, u"\"><b>"_s}, {u"password"_s, u"abcdef"_s}, {u"password2"_s, u"other1"_s}, {u"invite"_s, evil}});
    EXPECT_FALSE(refused.body.contains(u"\"><b>"_s));
    EXPECT_TRUE(refused.body.contains(u"&quot;&gt;&lt;b&gt;"_s));
    EXPECT_FALSE(refused.body.contains(evil));

    addUser(evil);
    const Page home = get(u"/user/"_s + evil);
    EXPECT_EQ(home.status, 200);
    EXPECT_FALSE(home.body.contains(evil));
    EXPECT_TRUE(home.body.contains(u"&lt;script&gt;"_s));
}

TEST_F(WebPagesTest, PasswordChangePage)
{
    addUser(u"张三"_s, u"secret"_s);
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
    const auto group = as(u"王老师"_s)->Group_getGroupByAdminName(u"王老师"_s);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GroupName, u"三班"_s);

    const Page page = get(u"/group/"_s + *group->GroupID);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains(u"2027-01-09"_s));
    EXPECT_EQ(get(u"/group/999"_s).status, 404);
    EXPECT_EQ(get(u"/user/nobody"_s).status, 404);
}

TEST_F(WebPagesTest, PaymentPagesUpgradeAndRecharge)
{
    addUser(u"张三"_s);
    EXPECT_TRUE(post(u"/vip"_s, {{u"user"_s, u"张三"_s}, {u"password"_s, u"bad"_s}}).body.contains(u"错误"_s));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts WHERE id > ?", 0), 1);
    post(u"/vip"_s, {{u"user"_s, u"张三"_s}, {u"password"_s, u"secret"_s}});
    EXPECT_EQ(as(QString())->checkLoginNew201003(u"张三"_s, u"secret"_s)->huiyuan_dengji, 1);
    const qint64 vip = accountsOf(u"张三"_s).at(1);

    EXPECT_TRUE(get(u"/pay/recharge"_s, {{u"user"_s, u"张三"_s}}).body.contains(QString::number(vip)));
    const Page paid = post(u"/pay/recharge"_s, {{u"user"_s, u"张三"_s},
                                                {u"password"_s, u"secret"_s},
                                                {u"item"_s, u"cash"_s},
                                                {u"account"_s, QString::number(vip)},
                                                {u"yuan"_s, u"10"_s}});
    EXPECT_TRUE(paid.body.contains(u"支付成功"_s)) << paid.body.toStdString();
    EXPECT_EQ(scalar("SELECT cash FROM accounts WHERE id = ?", vip), 1'000'000'00 + 20'000'00);
}

TEST_F(WebPagesTest, LoginRedirectsWithinTheSiteOnly)
{
    addUser(u"张三"_s);
    const auto login = [&](const QString &next) {
        return post(u"/login"_s, {{u"user"_s, u"张三"_s}, {u"password"_s, u"secret"_s}, {u"next"_s, next}});
    };
    EXPECT_EQ(login(u"/vip?user=x"_s).location, u"/vip?user=x"_s);
    EXPECT_EQ(login(u"//evil.example/"_s).location, u"/user/%E5%BC%A0%E4%B8%89"_s);
    EXPECT_EQ(login(u"http://evil.example/"_s).location, u"/user/%E5%BC%A0%E4%B8%89"_s);
    EXPECT_EQ(login(u"/vip"_s).status, 303);
}

TEST_F(WebPagesTest, LeavesOtherRequestsAlone)
{
    EXPECT_FALSE(get(u"/webservice/service.asmx"_s).handled);
    EXPECT_FALSE(get(u"/users"_s).handled);
    EXPECT_EQ(post(u"/group"_s, {}).status, 405);
    EXPECT_EQ(get(u"/time/time_soft.html"_s).status, 200);
}

} // namespace
