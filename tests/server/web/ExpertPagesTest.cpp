// The experts' holdings page, through handle() with crafted requests, after real trades through the service.
#include "ExpertPages.h"
#include "EngineFixture.h"
#include "Formatting.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

class ExpertPagesTest : public EngineFixture
{
protected:
    Page request(const QString &method, const QString &path)
    {
        sim::ExpertPages pages(*m_world);
        return serve(pages, method, path);
    }
    Page get() { return request(u"GET"_s, u"/gaoshou/chigu.html"_s); }

    /// Pins a stock's last price at a factor of its previous close; the book follows.
    void pin(const QString &code, double factor)
    {
        const qint64 prevClose = m_market->quote(code, m_clock->now())->prevCloseFen;
        m_market->setOverride(code, {qint64(double(prevClose) * factor), false, false, false});
    }

    /// Registers `user` and buys `quantity` shares of `code` at the market in its first account.
    void buyer(const QString &user, const QString &code, int quantity)
    {
        addUser(user);
        auto service = as(user);
        const QString account =
            QString::number(service->checkLoginNew201003(user, u"secret"_s)->acountList->at(0).accountID);
        const QString name = m_market->quote(code, m_clock->now())->name;
        ASSERT_TRUE(service->DOBuyNow_vip(code, name, u"10.00"_s, QString::number(quantity), account, user, u"0"_s,
                                          u"实时买入"_s, u"0"_s, u"0"_s))
            << user.toStdString();
    }

    /// The headings of the experts' sections, in page order, tags removed.
    static QStringList headings(const QString &html)
    {
        static const QRegularExpression heading(u"<h2>(.*?)</h2>"_s);
        static const QRegularExpression tag(u"<[^>]*>"_s);
        QStringList result;
        for (const QRegularExpressionMatch &m : heading.globalMatch(html)) {
            result.append(m.captured(1).remove(tag));
        }
        return result;
    }
};

TEST_F(ExpertPagesTest, ListsBuyersBestReturnFirstWithTheirHoldings)
{
    pin(u"600000"_s, 1.0);
    pin(u"000001"_s, 1.0);
    buyer(u"alice"_s, u"600000"_s, 1000);
    buyer(u"bob"_s, u"000001"_s, 2000);
    buyer(u"carol"_s, u"000001"_s, 300);
    addUser(u"dave"_s); // holds nothing: not an expert of holdings
    // 000001 rises and 600000 falls: bob's larger position gains most, alice loses.
    pin(u"600000"_s, 0.95);
    pin(u"000001"_s, 1.05);

    const Page page = get();
    ASSERT_TRUE(page.handled);
    EXPECT_EQ(page.status, 200);
    const QStringList order = headings(page.body);
    ASSERT_EQ(order.size(), 3) << page.body.toStdString();
    EXPECT_TRUE(order[0].startsWith(u"第1名 bob · 免费账户 总收益率 +"_s)) << order[0].toStdString();
    EXPECT_TRUE(order[1].startsWith(u"第2名 carol · 免费账户 总收益率 +"_s)) << order[1].toStdString();
    EXPECT_TRUE(order[2].startsWith(u"第3名 alice · 免费账户 总收益率 -"_s)) << order[2].toStdString();
    EXPECT_FALSE(page.body.contains(u"dave"_s));

    // Each section's holding: code linking to its quote page, name, quantity and the last price.
    const qint64 last = m_market->quote(u"000001"_s, m_clock->now())->lastFen;
    const QString bob = page.body.section(u"第1名"_s, 1).section(u"</section>"_s, 0, 0);
    EXPECT_TRUE(bob.contains(u"<a href=\"/quote/000001\">000001</a>"_s));
    EXPECT_TRUE(bob.contains(u"<td>2000</td>"_s));
    EXPECT_TRUE(bob.contains(u"<td>"_s + sim::Formatting::fenText(last) + u"</td>"_s));
    const QString alice = page.body.section(u"第3名"_s, 1).section(u"</section>"_s, 0, 0);
    EXPECT_TRUE(alice.contains(u"<td>1000</td>"_s));
    EXPECT_TRUE(alice.contains(u"class=\"down\">-"_s)); // a loss on 600000
    EXPECT_FALSE(page.body.contains(u"secret"_s));
}

TEST_F(ExpertPagesTest, PrivateAccountsStayOffThePage)
{
    pin(u"600000"_s, 1.0);
    buyer(u"alice"_s, u"600000"_s, 100);
    buyer(u"bob"_s, u"600000"_s, 100);
    m_db->write([](sim::Transaction &tx) {
        tx.prepare("UPDATE accounts SET is_public = 0 WHERE user_id = (SELECT id FROM users WHERE name = ?)")
            .bindAll(u"alice"_s)
            .run();
        tx.prepare("UPDATE accounts SET paid_view = 1 WHERE user_id = (SELECT id FROM users WHERE name = ?)")
            .bindAll(u"bob"_s)
            .run();
    });
    const Page page = get();
    EXPECT_EQ(page.status, 200);
    EXPECT_FALSE(page.body.contains(u"alice"_s));
    EXPECT_FALSE(page.body.contains(u"bob"_s));
    EXPECT_TRUE(page.body.contains(u"暂无数据"_s));
}

TEST_F(ExpertPagesTest, EmptyDatabaseSaysNoDataAndOnlyGetIsServed)
{
    const Page page = get();
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains(u"高手持股"_s));
    EXPECT_TRUE(page.body.contains(u"<h2>暂无数据</h2>"_s));

    EXPECT_EQ(request(u"POST"_s, u"/gaoshou/chigu.html"_s).status, 405);
    EXPECT_EQ(request(u"HEAD"_s, u"/gaoshou/chigu.html"_s).status, 200);
    EXPECT_FALSE(request(u"GET"_s, u"/gaoshou/other.html"_s).handled);
    EXPECT_FALSE(request(u"GET"_s, u"/"_s).handled);
}

} // namespace
