#include "TFrameChiGu.h"
#include "ui_TFrameChiGu.h"

#include "ReportList.h"
#include "ServiceSettings.h"
#include "UrlOpener.h"

#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using NS_service::ChiGu_forAcoutInformationInfo4BCB;

namespace {

const QString NoFigure = u"-- "_s;
// Where the page of what the experts hold lives on the service's web site.
const QString ExpertsHoldingsPath = u"/gaoshou/chigu.html"_s;

QString figure(double value)
{
    return QString::asprintf("%7.3f", value);
}

QString textOf(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

} // namespace

TFrameChiGu::TFrameChiGu(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameChiGu>())
{
    m_ui->setupUi(this);
    stretchToWidth = true;
    if (panel) {
        resize(panel->width() - 2, height());
    }
    move(0, y());

    // Every column 70 wide; the code and the name sort as text, the figures as numbers.
    QList<ReportColumn> columns;
    for (const QString &caption : {u"股票代码"_s, u"股票名称"_s}) {
        columns.append({caption, 70, ReportList::Text});
    }
    for (const QString &caption :
         {u"剩余数量"_s, u"可卖数量"_s, u"成交价"_s, u"成本价"_s, u"保本价"_s, u"现价"_s, u"盈亏"_s, u"盈亏比例"_s,
          u"止盈价格"_s, u"止损价格"_s, u"送股数"_s, u"分红金额"_s, u"配股数"_s}) {
        columns.append({caption, 70, ReportList::Number});
    }
    m_list = new ReportList(m_ui->ListView_ChiGu, columns);
    m_list->setSortable(true);
    m_list->setColourColumn(8);
    m_list->setCodeLink(ReportList::LinkLayout::CodeFirst, context.config.quotesPageBase);

    fillAccountBox(m_ui->ComboBox_accountName);

    connect(m_ui->ComboBox_accountName, &QComboBox::activated, this, &TFrameChiGu::ComboBox_accountNameCloseUp);
    m_ui->Label2->installEventFilter(this);
    m_ui->Label50->installEventFilter(this);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &TFrameChiGu::Timer1Timer);
    m_timer1->start();
}

TFrameChiGu::~TFrameChiGu() = default;

bool TFrameChiGu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_ui->Label50) {
            Label50Click();
            return true;
        }
        if (watched == m_ui->Label2) {
            Label2Click();
            return true;
        }
    }
    return TFrameBase::eventFilter(watched, event);
}

void TFrameChiGu::resizeEvent(QResizeEvent *event)
{
    TFrameBase::resizeEvent(event);
    // The list fills the pane below the account row; "刷新数据" stays at the top-right corner.
    QTreeWidget *list = m_ui->ListView_ChiGu;
    list->setGeometry(list->x(), list->y(), std::max(0, width() - 2 * list->x()),
                      std::max(0, height() - list->y() - 4));
    m_ui->Label50->move(std::max(0, width() - m_ui->Label50->width() - 8), m_ui->Label50->y());
}

void TFrameChiGu::Timer1Timer()
{
    m_timer1->stop();
    ComboBox_accountNameCloseUp();
}

void TFrameChiGu::ComboBox_accountNameCloseUp()
{
    refresh();
}

void TFrameChiGu::Label50Click()
{
    refresh();
}

void TFrameChiGu::Label2Click()
{
    UrlOpener::open(context().config.webSite + ExpertsHoldingsPath);
}

void TFrameChiGu::refresh()
{
    // The account is the one this pane's box shows: another pane may have made another one current since.
    selectAccount(m_ui->ComboBox_accountName->currentIndex());
    ShowStatus(u"获取持股信息..."_s);
    message.code = QueryWork;
    worker->DoBackWork();
}

void TFrameChiGu::DoBackWork()
{
    if (message.code == QueryWork) {
        queryHoldings();
    } else {
        message.ok = false;
    }
    worker->OnBackWorkDone();
}

void TFrameChiGu::valueHolding(ChiGu_forAcoutInformationInfo4BCB &row, const std::optional<QString> &priceAnswer,
                               const NS_service::JiaoYiShiJianInfo &fees)
{
    bool ok = false;
    qint64 quantity = textOf(row.shengyushuliang).trimmed().toLongLong(&ok);
    double cost = 0;
    if (ok) {
        cost = textOf(row.chengbenjia).trimmed().toDouble(&ok);
        if (!ok) {
            cost = 0;
        }
    } else {
        quantity = 0;
    }

    double price = 0;
    if (priceAnswer) {
        price = priceAnswer->trimmed().toDouble(&ok);
        if (!ok) {
            price = 0;
        }
    }
    if (price > 0) {
        row.xianjia = *priceAnswer;
    } else {
        price = textOf(row.xianjia).trimmed().toDouble(&ok);
        if (!ok) {
            price = 0;
        }
    }

    if (cost != 0 && price > 0) {
        double net = 0;
        double shares = 0;
        if (quantity >= 1) {
            // Long: what a sale brings after the selling fees, against the cost.
            net = (1 - (fees.sell_shouxufei.toDouble() + fees.sell_shui.toDouble())) * price - cost;
            shares = double(quantity);
        } else {
            // Short (or empty): buying the shares back costs the price plus the buying fees.
            net = cost - (1 + fees.buy_shouxufei.toDouble() + fees.buy_shui.toDouble()) * price;
            shares = -double(quantity);
        }
        row.yinkui = figure(net * shares);
        row.yinkuibili = figure(net / cost * 100);
    } else {
        row.yinkui = NoFigure;
        row.yinkuibili = NoFigure;
    }
}

void TFrameChiGu::queryHoldings()
{
    m_holdings.clear();
    const Option::OperatorInfo &info = context().operatorInfo;
    try {
        std::unique_ptr<NS_service::ServiceSoap> soap = service();
        m_holdings = soap->ChiGU_query_DataSet4BCB(QString::number(info.currentAccount.accountID));
        for (ChiGu_forAcoutInformationInfo4BCB &row : m_holdings) {
            std::optional<QString> price;
            try {
                price = service()->getHangQing_CurJG(textOf(row.label));
            } catch (const NS_service::TransportError &) {
            } catch (const NS_service::ServiceFault &) {
            }
            valueHolding(row, price, info.feeInfo);
        }
        message.ok = true;
        message.text = u"获取账户持股数据...完成。"_s;
    } catch (const NS_service::TransportError &) {
        m_holdings.clear();
        message.ok = false;
        message.text = NS_service::networkFailureText();
    } catch (const NS_service::ServiceFault &) {
        m_holdings.clear();
        message.ok = false;
        message.text = u"获取账户持股数据...失败（或无数据）。"_s;
    }
}

void TFrameChiGu::showHoldings()
{
    QTreeWidget *list = m_ui->ListView_ChiGu;
    list->clear();
    if (!message.ok) {
        return;
    }
    for (const ChiGu_forAcoutInformationInfo4BCB &row : m_holdings) {
        auto *item = new QTreeWidgetItem(list);
        const QStringList cells{
            textOf(row.label),        textOf(row.name),        textOf(row.shengyushuliang), textOf(row.kemaishuliang),
            textOf(row.chengjiaojia), textOf(row.chengbenjia), textOf(row.baobenjia),       textOf(row.xianjia),
            textOf(row.yinkui),       textOf(row.yinkuibili),  textOf(row.zhiyingjia),      textOf(row.zhisunjia),
            textOf(row.songgushu),    textOf(row.fenhongjine), textOf(row.peigushu),
        };
        for (int column = 0; column < cells.size(); ++column) {
            item->setText(column, cells.at(column));
        }
    }
}

void TFrameChiGu::OnBackWorkDone()
{
    if (message.code == QueryWork) {
        showHoldings();
    }
    ShowStatus(message.text);
}
