// The account summary pane: the grid of figures of the chosen account, reloaded on a new choice, emptied by
// a failed load, the recharge link and the service's clock page, against a real simserver.
#include "PaneHarness.h"
#include "TFrameAccountInformationNew.h"
#include "UrlOpener.h"

#include <QComboBox>
#include <QLabel>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The value labels of the grid, row by row.
const QStringList ValueLabels{
    u"Label2"_s,  u"Label3"_s,  u"Label5"_s,  u"Label7"_s,  u"Label15"_s, u"Label13"_s, u"Label11"_s, u"Label9"_s,
    u"Label23"_s, u"Label21"_s, u"Label19"_s, u"Label17"_s, u"Label31"_s, u"Label29"_s, u"Label27"_s, u"Label25"_s,
    u"Label39"_s, u"Label37"_s, u"Label35"_s, u"Label33"_s, u"Label47"_s, u"Label45"_s, u"Label43"_s, u"Label41"_s,
};

} // namespace

// Fixture for the summary pane of a VIP user whose two accounts are in the client's operator info.
class AccountSummaryTest : public SimServerTest
{
protected:
    void SetUp() override
    {
        SimServerTest::SetUp();
        m_user = addUser(u"zhanghu"_s, u"secret1"_s, true);
        m_client = std::make_unique<PaneHarness<>>(*s_server, m_user, u"secret1"_s);
        // The web address points at the simserver, which serves the clock page.
        m_client->client.config.webSite = s_server->base();
        m_info = &m_client->client.operatorInfo;
        ASSERT_EQ(m_info->accounts.size(), 2);
    }

    /// Opens the pane and waits for its first load.
    TFrameAccountInformationNew &open()
    {
        TFrameAccountInformationNew &pane = m_client->open<TFrameAccountInformationNew>();
        // The pane loads when it opens; the status leaving its idle text marks that the first load
        // has ended.
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_client->statusText() != u"就绪"_s; }, 5000));
        return pane;
    }
    QString value(const QString &label) const { return m_client->widget<QLabel>(label)->text(); }
    QStringList values() const
    {
        QStringList texts;
        for (const QString &label : ValueLabels) {
            texts << value(label);
        }
        return texts;
    }
    // Gives the account ID of the last detail request, or an empty text if none was made.
    QString detailArgument() const { return m_client->script.lastArguments(u"Accountquery_detail"_s).value(0); }

    QString m_user;
    std::unique_ptr<PaneHarness<>> m_client;
    Option::OperatorInfo *m_info = nullptr;
};

TEST_F(AccountSummaryTest, ShowsTheChosenAccountsFiguresAndReloadsOnAnotherChoice)
{
    TFrameAccountInformationNew &pane = open();
    EXPECT_EQ(m_client->statusText(), u"获取账户信息...完成。"_s);
    EXPECT_EQ(m_client->script.calls, QStringList{u"Accountquery_detail"_s});
    // A member starts on the VIP account.
    const QString vip = QString::number(m_info->accounts.at(1).accountID);
    // A member starts on the VIP account, the second in the list.
    EXPECT_EQ(detailArgument(), vip);
    EXPECT_EQ(value(u"Label2"_s), u"1000000"_s);
    EXPECT_EQ(value(u"Label15"_s), u"2026-12-09"_s);
    EXPECT_EQ(value(u"Label39"_s), u"1000000.00"_s);
    EXPECT_EQ(value(u"Label3"_s), u"0.00"_s);
    EXPECT_EQ(value(u"Label47"_s), u"0.00"_s);
    EXPECT_EQ(value(u"Label13"_s), u"0.00"_s);
    // Label23 shows the market type.
    EXPECT_EQ(value(u"Label23"_s), u"A股"_s);
    for (const QString &label : ValueLabels) {
        // Only the group name is empty: the user is in no group.
        EXPECT_EQ(value(label).isEmpty(), label == u"Label31"_s) << label.toStdString();
    }

    auto *box = m_client->widget<QComboBox>(u"ComboBox_accountName"_s);
    box->setCurrentIndex(0);
    // The signal is emitted by hand because setCurrentIndex alone does not emit activated, and the
    // pane reloads only on that signal.
    emit box->activated(0);
    EXPECT_EQ(detailArgument(), QString::number(m_info->accounts.at(0).accountID));
    // Choosing in the combo box also updates the client's current account.
    EXPECT_EQ(m_info->currentAccount, m_info->accounts.at(0));
    EXPECT_EQ(value(u"Label2"_s), u"100000"_s);
    EXPECT_EQ(value(u"Label39"_s), u"100000.00"_s);

    // "刷新数据" reloads the same account.
    m_client->script.calls.clear();
    // Label50 works as a refresh button and reloads the account already chosen.
    QTest::mouseClick(m_client->widget<QLabel>(u"Label50"_s), Qt::LeftButton);
    EXPECT_EQ(m_client->script.calls, QStringList{u"Accountquery_detail"_s});
    EXPECT_EQ(detailArgument(), QString::number(m_info->accounts.at(0).accountID));

    // The service's clock page, fixed at the server's time.
    auto *page = m_client->widget<QTextBrowser>(u"CppWebBrowser1"_s);
    // The page is fetched, so the wait allows for the network; the time in it comes from the
    // server's fixed clock.
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->toPlainText().contains(u"2026-12-09 10:00"_s); }, 10000))
        << page->toPlainText().toStdString();
    Q_UNUSED(pane);
}

TEST_F(AccountSummaryTest, AFailedLoadEmptiesEveryFigure)
{
    open();
    ASSERT_EQ(value(u"Label2"_s), u"1000000"_s);
    struct Case
    {
        const char *name;
        std::optional<bool> failure;
        QString status;
    };
    const Case cases[] = {
        {"fault", false, u"获取账户信息...失败。"_s},
        {"no record", std::nullopt, u"获取账户信息...失败。"_s},
        {"transport", true, u"网络故障，请联系客服："_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_client->script.failures.clear();
        m_client->script.answers.clear();
        // Each case first reloads successfully, so the figures are filled before the failing load
        // empties them.
        QTest::mouseClick(m_client->widget<QLabel>(u"Label50"_s), Qt::LeftButton);
        ASSERT_EQ(value(u"Label2"_s), u"1000000"_s);
        // Set: a fault (false) or a transport failure (true); unset: a detail answer with no
        // record.
        if (c.failure) {
            m_client->script.failures[u"Accountquery_detail"_s] = *c.failure;
        } else {
            m_client->script.answers[u"Accountquery_detail"_s] = std::optional<NS_service::AccountInfoDetail>();
        }
        QTest::mouseClick(m_client->widget<QLabel>(u"Label50"_s), Qt::LeftButton);
        EXPECT_TRUE(m_client->statusText().startsWith(c.status)) << m_client->statusText().toStdString();
        // Whatever the failure, all 24 value labels are emptied, not left at the previous
        // account's figures.
        EXPECT_EQ(values(), QStringList(ValueLabels.size(), QString()));
    }
}

TEST_F(AccountSummaryTest, TheMembershipLinkOpensThePaymentPageForAMillion)
{
    open();
    QTest::mouseClick(m_client->widget<QLabel>(u"Label51"_s), Qt::LeftButton);
    // The link opens the payment page with the query text "?1000" appended.
    EXPECT_EQ(UrlOpener::opened(), QStringList{m_client->client.config.paymentPage + u"?1000"_s});
}
