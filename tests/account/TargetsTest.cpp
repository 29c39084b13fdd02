// The profit and loss targets pane against a real simserver: targets saved (three decimals, "." in any
// locale, full-width input), shown again and cancelled; the refusals that send nothing; a failed save; a
// suspended stock; a failed list query against an empty one.
#include "PaneHarness.h"
#include "TFrameYingKui.h"

#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString SetTargets = u"ChiGu_setYingKuiJG"_s;

/// The same text typed with a Chinese input method: digits and the point full-width.
QString fullWidth(const QString &text)
{
    QString wide;
    for (const QChar c : text) {
        wide += (c.isDigit() || c == u'.') ? QChar(c.unicode() - 0x20 + 0xFF00) : c;
    }
    return wide;
}

/// Restores the default locale a test changed.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved = QLocale();
};

} // namespace

class TargetsTest : public SimServerTest
{
protected:
    void TearDown() override
    {
        m_client.reset();
        SimServerTest::TearDown();
    }

    /// A new user holding 300 of 600000, bought at a pinned price.
    void logInHolding()
    {
        m_user = addUser(u"yingkui"_s, u"secret1"_s);
        m_client = std::make_unique<PaneHarness<>>(*s_server, m_user, u"secret1"_s);
        m_direct = m_client->direct.get();
        m_account = QString::number(m_client->client.operatorInfo.accounts.first().accountID);
        pin(u"600000"_s, 1.0);
        ASSERT_TRUE(m_direct->DOBuyNow_vip(u"600000"_s, u""_s, u"0"_s, u"300"_s, m_account, m_user, u"0"_s,
                                           u"实时买入"_s, u"0"_s, u"0"_s));
    }

    /// Opens the pane and runs its first load at once (what Timer1 does a second later).
    TFrameYingKui &open()
    {
        m_client->script.calls.clear();
        m_pane = &m_client->open<TFrameYingKui>();
        m_pane->Timer1Timer();
        return *m_pane;
    }

    QTreeWidget *list() { return m_client->widget<QTreeWidget>(u"listView1"_s); }
    QPushButton *button(const QString &name) { return m_client->widget<QPushButton>(name); }
    QString status() const { return m_client->statusText(); }
    /// Clicks the list's first row as the user does.
    void chooseFirst()
    {
        QTreeWidgetItem *row = list()->topLevelItem(0);
        ASSERT_NE(row, nullptr);
        const QRect cell = list()->visualItemRect(row);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    /// Types ASCII key by key; anything else arrives whole, as an input method commits it.
    void type(const QString &box, const QString &text)
    {
        QLineEdit *edit = m_client->box(box);
        edit->clear();
        bool ascii = true;
        for (const QChar c : text) {
            ascii = ascii && c.unicode() < 0x80;
        }
        if (ascii) {
            QTest::keyClicks(edit, text);
        } else {
            edit->insert(text);
        }
    }
    qsizetype saves() const { return m_client->script.argumentsOf(SetTargets).size(); }
    NS_service::ChiGu_forYingKuiInfo stored() { return m_direct->ChiGu_getChiGuInfoLst_forYingKui(m_account).at(0); }

    QString m_user;
    QString m_account;
    std::unique_ptr<PaneHarness<>> m_client;
    NS_service::ServiceSoap *m_direct = nullptr;
    TFrameYingKui *m_pane = nullptr;
};

TEST_F(TargetsTest, TargetsAreSavedWithAPointShownAgainAndCancelled)
{
    const LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
    logInHolding();
    open();
    EXPECT_EQ(status(), u"就绪"_s);
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(list()->topLevelItem(0)->text(1), u"0"_s); // bought today: nothing sellable yet
    EXPECT_FALSE(button(u"button_ok"_s)->isEnabled());
    EXPECT_FALSE(button(u"button_return"_s)->isEnabled());

    chooseFirst();
    EXPECT_EQ(m_client->script.lastArguments(u"getHangQing_v3"_s), QStringList{u"600000"_s});
    EXPECT_EQ(status(), u"获取个股实时行情完成。"_s);
    EXPECT_EQ(m_client->text(u"Edit1"_s), u"600000"_s);
    EXPECT_EQ(m_client->text(u"textBox1"_s), u"0.00"_s);
    EXPECT_EQ(m_client->text(u"textBox2"_s), u"0.00"_s);
    EXPECT_TRUE(button(u"button_ok"_s)->isEnabled());
    EXPECT_TRUE(button(u"button_return"_s)->isEnabled());

    // A take-profit two yuan above break-even typed full-width with four decimals; a stop-loss of 0.
    const double breakEven = m_client->text(u"Edit4"_s).toDouble();
    ASSERT_GT(breakEven, 1.0);
    const QString whole = QString::number(qint64(std::floor(breakEven)) + 2);
    type(u"textBox2"_s, fullWidth(whole + u".3456"_s));
    type(u"textBox1"_s, u"0"_s);
    m_client->click(u"button_ok"_s);
    ASSERT_EQ(saves(), 1);
    const QString holding = QString::number(m_pane->holdings().at(0).sellInfo->SourceID);
    EXPECT_EQ(m_client->script.lastArguments(SetTargets), (QStringList{whole + u".346"_s, u"0.000"_s, holding}));
    EXPECT_EQ(status(), u"就绪"_s);
    EXPECT_TRUE(m_client->text(u"textBox2"_s).isEmpty()); // the details are cleared after a save
    EXPECT_FALSE(button(u"button_ok"_s)->isEnabled());
    // The service keeps whole fen: a take-profit of x.3456 is reached by a bid of x.35.
    EXPECT_EQ(stored().zhiyingJG.text(), whole + u".35"_s);
    EXPECT_EQ(stored().zhisunJG.text(), u"0.00"_s);

    // Chosen again, the row shows what was saved; "撤销设置" clears both on the service.
    chooseFirst();
    EXPECT_EQ(m_client->text(u"textBox2"_s), whole + u".346"_s);
    EXPECT_EQ(m_client->text(u"textBox1"_s), u"0.000"_s);
    m_client->click(u"button_return"_s);
    ASSERT_EQ(saves(), 2);
    EXPECT_EQ(m_client->script.lastArguments(SetTargets), (QStringList{u"0.000"_s, u"0.000"_s, holding}));
    EXPECT_EQ(stored().zhiyingJG.text(), u"0.00"_s);

    // With both targets 0, cancelling again sends nothing and says nothing.
    chooseFirst();
    const QString before = status();
    m_client->click(u"button_return"_s);
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(status(), before);
}

TEST_F(TargetsTest, TargetsOnTheWrongSideOfBreakEvenOrNoNumberAreRefusedUnsent)
{
    logInHolding();
    open();
    chooseFirst();
    const QString breakEven = m_client->text(u"Edit4"_s);
    const struct
    {
        const char *name;
        QString stopLoss, takeProfit, status;
    } cases[] = {
        {"take-profit at break-even", u"1"_s, breakEven, u"止盈只能高于保本价"_s},
        {"both at break-even: take-profit first", breakEven, breakEven, u"止盈只能高于保本价"_s},
        {"stop-loss at break-even", breakEven, u"99999"_s, u"止损必须低于保本价"_s},
        {"stop-loss not a number", u"1,5"_s, u"99999"_s, u"数据输入错误。"_s},
        {"take-profit empty", u"1"_s, u""_s, u"数据输入错误。"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        type(u"textBox1"_s, c.stopLoss);
        type(u"textBox2"_s, c.takeProfit);
        m_client->click(u"button_ok"_s);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(saves(), 0);
    }
    // Numbers are written back in their shortest form, whatever was typed.
    type(u"textBox1"_s, u" 001.50"_s);
    type(u"textBox2"_s, u"1"_s);
    m_client->click(u"button_ok"_s);
    EXPECT_EQ(m_client->text(u"textBox1"_s), u"1.5"_s);

    // A save the service refuses or cannot answer keeps the details for another try.
    const struct
    {
        const char *name;
        std::optional<bool> failure;
        QString status;
    } failures[] = {
        {"answered false", std::nullopt, u"更新盈亏设置...失败。"_s},
        {"fault", false, u"更新盈亏设置...失败。"_s},
        {"transport", true, NS_service::networkFailureText()},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.name);
        m_client->script.answers.clear();
        m_client->script.failures.clear();
        if (f.failure) {
            m_client->script.failures[SetTargets] = *f.failure;
        } else {
            m_client->script.answers[SetTargets] = false;
        }
        type(u"textBox1"_s, u"1"_s);
        type(u"textBox2"_s, u"99999"_s);
        m_client->click(u"button_ok"_s);
        EXPECT_EQ(status(), f.status);
        EXPECT_EQ(m_client->text(u"textBox2"_s), u"99999"_s);
        EXPECT_TRUE(button(u"button_ok"_s)->isEnabled());
    }
}

TEST_F(TargetsTest, ASuspendedStockClearsTheQuoteButItsTargetsCanStillBeSet)
{
    logInHolding();
    s_server->world().market.setOverride(u"600000"_s, {std::nullopt, true, false, false});
    open();
    chooseFirst();
    EXPECT_EQ(status(), u"停牌不可交易"_s);
    EXPECT_EQ(m_client->text(u"Edit1"_s), u"600000"_s);
    EXPECT_TRUE(button(u"button_ok"_s)->isEnabled());
    type(u"textBox1"_s, u"1"_s);
    type(u"textBox2"_s, u"99999"_s);
    m_client->click(u"button_ok"_s);
    EXPECT_EQ(status(), u"就绪"_s);
    EXPECT_EQ(stored().zhisunJG.text(), u"1.00"_s);
}

TEST_F(TargetsTest, AFailedListQueryIsAFailureAndAnEmptyOneASuccess)
{
    m_user = addUser(u"yingkui"_s, u"secret1"_s);
    m_client = std::make_unique<PaneHarness<>>(*s_server, m_user, u"secret1"_s);
    const struct
    {
        const char *name;
        std::optional<bool> failure;
        QString status;
    } cases[] = {
        {"empty", std::nullopt, u"就绪"_s},
        {"fault", false, u"获取账户持股数据...失败（或无数据）。"_s},
        {"transport", true, NS_service::networkFailureText()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_client->script = ServiceScript{};
        if (c.failure) {
            m_client->script.failures[u"ChiGu_getChiGuInfoLst_forYingKui"_s] = *c.failure;
        }
        open();
        EXPECT_EQ(m_client->script.calls, QStringList{u"ChiGu_getChiGuInfoLst_forYingKui"_s});
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(list()->topLevelItemCount(), 0);
    }
}
