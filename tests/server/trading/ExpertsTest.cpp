// Following experts and opening their accounts under the viewing terms.
#include "ExpertViewing.h"
#include "MembersFixture.h"
#include "Payments.h"

using namespace Qt::StringLiterals;

namespace {

// Fixture for the expert tests. The fan is added with the member flag. Each of four experts is
// added without it, and the text of each expert's first account id goes into m_experts, indexed
// from 0.
class ExpertsTest : public MembersFixture
{
protected:
    void SetUp() override
    {
        MembersFixture::SetUp();
        m_fan = addUser(u"粉丝"_s, u"secret"_s, true);
        for (int i = 1; i <= 4; ++i) {
            const QString name = u"高手%1"_s.arg(i);
            addUser(name);
            m_experts.append(idText(accountsOf(name).front()));
        }
    }

    /// Follows the expert and opens the account; returns the answer.
    NS_service::GaoShouViewInfo_20090502 view(int expert)
    {
        // The fan follows the expert, then finds that expert in the follow list by account id. The
        // follow record's id and login name are what the view call takes; both are optional fields
        // and are dereferenced here. If the expert is not listed, a default answer is returned.
        auto fan = as(u"粉丝"_s);
        fan->GaoShou_AddNew(u"粉丝"_s, m_experts[expert]);
        for (const auto &followed : fan->GaoShou_query_listArray(u"粉丝"_s)) {
            if (followed.gaoshoucountID == m_experts[expert]) {
                return *fan->GaoShou_view20090502(*followed.gaoshouRecordID, u"粉丝"_s, *followed.gaoshouloginname);
            }
        }
        return {};
    }

    qint64 m_fan = 0;
    QStringList m_experts;
};

TEST_F(ExpertsTest, FollowListAndUnfollow)
{
    auto fan = as(u"粉丝"_s);
    EXPECT_TRUE(fan->GaoShou_AddNew(u"粉丝"_s, m_experts[0]));
    // A second follow of the same account, a follow of one's own account and a follow of an
    // unknown id are each refused.
    EXPECT_FALSE(fan->GaoShou_AddNew(u"粉丝"_s, m_experts[0]));                          // already followed
    EXPECT_FALSE(fan->GaoShou_AddNew(u"粉丝"_s, idText(accountsOf(u"粉丝"_s).front()))); // one's own
    EXPECT_FALSE(fan->GaoShou_AddNew(u"粉丝"_s, u"99999"_s));

    const auto list = fan->GaoShou_query_listArray(u"粉丝"_s);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].gaoshouloginname, u"高手1"_s);
    EXPECT_EQ(list[0].gaoshoucountname, u"免费账户"_s);
    EXPECT_EQ(list[0].gaoshoucountID, m_experts[0]);
    EXPECT_EQ(list[0].status, u"正常"_s);
    // renqi counts followers, so the single follow makes it 1.
    EXPECT_EQ(as(u"粉丝"_s)->Accountquery_detail(m_experts[0])->renqi, 1);

    EXPECT_TRUE(fan->GaoShou_delete(u"粉丝"_s, m_experts[0]));
    // Unfollowing something not followed returns false.
    EXPECT_FALSE(fan->GaoShou_delete(u"粉丝"_s, m_experts[0]));
    EXPECT_TRUE(fan->GaoShou_query_listArray(u"粉丝"_s).isEmpty());
}

TEST_F(ExpertsTest, NobodyActsForSomeoneElse)
{
    auto other = as(u"高手1"_s);
    // A call naming another user, a call made without a login, and an id that is not a number are
    // each answered with a soap:Sender fault.
    EXPECT_EQ(faultOf([&] { other->GaoShou_AddNew(u"粉丝"_s, m_experts[1]); }), u"soap:Sender"_s);
    EXPECT_EQ(faultOf([&] { other->GaoShou_query_listArray(u"粉丝"_s); }), u"soap:Sender"_s);
    EXPECT_EQ(faultOf([&] { other->GaoShou_view20090502(u"1"_s, u"粉丝"_s, u"高手2"_s); }), u"soap:Sender"_s);
    EXPECT_EQ(faultOf([&] { as(QString())->GaoShou_delete(u"粉丝"_s, m_experts[1]); }), u"soap:Sender"_s);
    EXPECT_EQ(faultOf([&] { as(u"粉丝"_s)->GaoShou_AddNew(u"粉丝"_s, u"x1"_s); }), u"soap:Sender"_s);
}

TEST_F(ExpertsTest, FreeViewsThenCoinsThenRecharge)
{
    // The loop views experts 0 to FreeViewsPerDay − 1. The later view(3) assumes this uses up the
    // free views, which holds when the limit is 3.
    for (int i = 0; i < sim::ExpertViewing::FreeViewsPerDay; ++i) {
        const auto answer = view(i);
        EXPECT_EQ(answer.result, sim::ExpertViewing::Granted) << i;
        EXPECT_TRUE(answer.DOGaoShou20090502_mfck);
        ASSERT_TRUE(answer.acountInfo);
        EXPECT_EQ(QString::number(answer.acountInfo->accountID), m_experts[i]);
    }
    // Opening the same account again within its week is free and opens nothing new.
    EXPECT_EQ(view(0).result, sim::ExpertViewing::Granted);
    // Viewing the same account again within its week adds no row, so exactly the three free views
    // are recorded.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM expert_views WHERE user_id = ?", m_fan), 3);

    const auto broke = view(3);
    EXPECT_EQ(broke.result, sim::ExpertViewing::NeedsRecharge);
    EXPECT_FALSE(broke.sm.value_or(QString()).isEmpty());

    // Five coins are enough for one paid view, which then reports the paid flag instead of the
    // free one.
    sim::Payments::buyCoins(*m_world, m_fan, 5);
    const auto paid = view(3);
    EXPECT_EQ(paid.result, sim::ExpertViewing::Granted);
    EXPECT_TRUE(paid.DOGaoShou20090502_Cksf);
    EXPECT_FALSE(paid.DOGaoShou20090502_mfck);
    const auto figures = as(u"粉丝"_s)->Accountquery_detail(idText(accountsOf(u"粉丝"_s).front()));
    // The fan's coins fall by CoinsPerView, and today's spending rises by the same amount.
    EXPECT_EQ(figures->jifen, 5 - sim::ExpertViewing::CoinsPerView);
    EXPECT_EQ(figures->jintianzhichu, sim::ExpertViewing::CoinsPerView);
}

TEST_F(ExpertsTest, CheckingChangesNothingAndRefusalsSayWhy)
{
    auto fan = as(u"粉丝"_s);
    const auto check = fan->check_GaoShou_view20090502(u"粉丝"_s, m_experts[0]);
    EXPECT_EQ(check->result, sim::ExpertViewing::Granted);
    // Checking records no view.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM expert_views WHERE user_id = ?", m_fan), 0);

    m_db->write([&](sim::Transaction &tx) {
        // Making the account non-public makes checking it a refusal that gives its reason in sm.
        tx.prepare("UPDATE accounts SET is_public = 0 WHERE id = ?").bindAll(m_experts[1].toLongLong()).run();
    });
    const auto hidden = fan->check_GaoShou_view20090502(u"粉丝"_s, m_experts[1]);
    EXPECT_EQ(hidden->result, sim::ExpertViewing::Refused);
    EXPECT_FALSE(hidden->sm.value_or(QString()).isEmpty());

    // A free user is no member.
    const auto free = as(u"高手1"_s)->check_GaoShou_view20090502(u"高手1"_s, m_experts[2]);
    EXPECT_EQ(free->result, sim::ExpertViewing::Refused);
    // Record id 12345 belongs to no follow, so the view is refused.
    const auto unknown = fan->GaoShou_view20090502(u"12345"_s, u"粉丝"_s, u"高手1"_s);
    EXPECT_EQ(unknown->result, sim::ExpertViewing::Refused);
}

TEST_F(ExpertsTest, TermsAreTheOnesTheRankingPanelShows)
{
    // The terms are asked for without a login.
    const auto terms = as(QString())->getJiaoYiShiJianInfo_GaoShou20090502();
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->shifouchakanshoufei, 1);
    EXPECT_EQ(terms->mianfeichakanshu, 3);
    EXPECT_EQ(terms->shoufeijiage, 2);
    EXPECT_EQ(terms->youxiaoshijian, 7);
    EXPECT_EQ(terms->youxiaoshijiandanwei, u"d"_s);
}

} // namespace
