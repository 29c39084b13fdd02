/*
 * Shows one account's detail figures as a grid of value labels, plus a small HTML page fetched
 * once from the service's web site into the browser control. The constructor pairs each label with
 * the caption of the figure it shows and starts the page request. A load comes from the pane's
 * start timer, the account box or Label50; it sets the DetailWork code and runs the worker, whose
 * DoBackWork fetches the detail into m_detail and whose OnBackWorkDone writes each label's figure
 * by caption. Both work methods ignore any other code.
 */
#include "TFrameAccountInformationNew.h"
#include "ui_TFrameAccountInformationNew.h"

#include "AccountDetailRows.h"
#include "UrlOpener.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextBrowser>
#include <QUrl>

using namespace Qt::StringLiterals;

QString TFrameAccountInformationNew::clockPagePath()
{
    return u"/time/time_soft.html"_s;
}

TFrameAccountInformationNew::TFrameAccountInformationNew(QWidget *panel, Observer *host, QLabel *statusControl,
                                                         Option::AppContext &context)
    : TFrameAccountPane(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameAccountInformationNew>())
{
    m_ui->setupUi(this);
    // The summary keeps its own width at the workspace's left edge.
    setUpAccountPane(m_ui->ComboBox_accountName, nullptr, {});
    // Label50 reloads the same account; Label51 opens the payment page.
    makeClickable(m_ui->Label50, [this] { Label50Click(); });
    makeClickable(m_ui->Label51, [this] { Label51Click(); });

    // The grid in reading order: the figure each value label shows, by the detail list's captions.
    const Ui::TFrameAccountInformationNew &ui = *m_ui;
    m_values = {
        {ui.Label2, u"开户金额"_s},  {ui.Label3, u"冻结资金"_s},  {ui.Label5, u"今周收益"_s},
        {ui.Label7, u"今季收益"_s},  {ui.Label15, u"开户日期"_s}, {ui.Label13, u"盈亏总额"_s},
        {ui.Label11, u"今周排行"_s}, {ui.Label9, u"今季排行"_s},  {ui.Label23, u"市场类别"_s},
        {ui.Label21, u"昨天市值"_s}, {ui.Label19, u"上月市值"_s}, {ui.Label17, u"上年市值"_s},
        {ui.Label31, u"团体名称"_s}, {ui.Label29, u"今天收益"_s}, {ui.Label27, u"今月收益"_s},
        {ui.Label25, u"今年收益"_s}, {ui.Label39, u"现金余额"_s}, {ui.Label37, u"今天排行"_s},
        {ui.Label35, u"今月排行"_s}, {ui.Label33, u"今年排行"_s}, {ui.Label47, u"股票市值"_s},
        {ui.Label45, u"上周市值"_s}, {ui.Label43, u"上季市值"_s}, {ui.Label41, u"股市市值备份"_s},
    };

    // The page is fetched once, beside the pane's own work; it is the web site's business what it shows.
    m_network = new QNetworkAccessManager(this);
    // The reply of the one request below arrives in showPage.
    connect(m_network, &QNetworkAccessManager::finished, this, &TFrameAccountInformationNew::showPage);
    const QUrl page(context.config.webSite + clockPagePath());
    // The request is only sent when UrlOpener accepts the address; otherwise the browser control
    // stays empty.
    if (UrlOpener::isOpenable(page.toString())) {
        m_network->get(QNetworkRequest(page));
    }
}

TFrameAccountInformationNew::~TFrameAccountInformationNew() = default;

void TFrameAccountInformationNew::showPage(QNetworkReply *reply)
{
    // The reply is freed once this slot returns, on success and on failure alike; an error leaves
    // the browser's content as it was.
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError) {
        m_ui->CppWebBrowser1->setHtml(QString::fromUtf8(reply->readAll()));
    }
}

void TFrameAccountInformationNew::ComboBox_accountNameCloseUp()
{
    // The box's account is made current first, because DoBackWork reads the current account from
    // the context.
    reselectAccount();
    load();
}

void TFrameAccountInformationNew::Label50Click()
{
    load();
}

void TFrameAccountInformationNew::Label51Click()
{
    UrlOpener::open(context().config.paymentPage + u"?1000"_s);
}

void TFrameAccountInformationNew::load()
{
    ShowStatus(u"获取账户信息..."_s);
    // DoBackWork and OnBackWorkDone act only while the code is DetailWork.
    message.code = DetailWork;
    worker->DoBackWork();
}

void TFrameAccountInformationNew::DoBackWork()
{
    if (message.code != DetailWork) {
        return;
    }
    // While the call runs, detail() holds nothing rather than the previous account's figures.
    m_detail.reset();
    m_detail =
        AccountDetailRows::load(message, *service(), QString::number(context().operatorInfo.currentAccount.accountID));
    worker->OnBackWorkDone();
}

void TFrameAccountInformationNew::OnBackWorkDone()
{
    if (message.code != DetailWork) {
        return;
    }
    // A failed load empties every figure rather than leave the previous account's.
    for (const auto &[label, caption] : std::as_const(m_values)) {
        // A figure the service left out, or a caption with no such figure, shows as empty.
        label->setText(message.ok && m_detail ? AccountDetailRows::value(*m_detail, caption) : QString());
    }
    ShowStatus(message.text);
}
