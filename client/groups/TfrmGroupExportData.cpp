/*
 * Dialog that exports the administered group's data as a tab-separated file. Each of the two
 * buttons sets message.code and runs DoBackWork through worker. DoBackWork makes the matching
 * service query into m_accounts or m_transactions and then calls OnBackWorkDone. OnBackWorkDone
 * asks for a file name, writes the rows gathered under that code, and re-enables the button.
 * m_answered carries from the query to the write whether there is anything to save.
 */
#include "TfrmGroupExportData.h"
#include "ui_TfrmGroupExportData.h"

#include "AccountDetailRows.h"
#include "ServiceGuard.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using Cell = TabSeparatedWriter::Cell;

namespace {

Cell text(const std::optional<QString> &value)
{
    // A text cell always gets a leading quote when it looks like a formula, even if it holds
    // digits.
    return {value.value_or(QString()), false};
}

Cell number(const std::optional<QString> &value)
{
    // Number cells stay bare only when their text parses; see TabSeparatedWriter::cellText.
    return {value.value_or(QString()), true};
}

Cell number(const NS_service::TXSDecimal &value)
{
    return {value.text(), true};
}

Cell number(qint32 value)
{
    return {QString::number(value), true};
}

} // namespace

TfrmGroupExportData::TfrmGroupExportData(QWidget *owner, Option::AppContext &context)
    : TfrmBase(owner, context), m_ui(std::make_unique<Ui::TfrmGroupExportData>())
{
    // The form goes into the frame's body, and the window title is set here because setupUi titles
    // only the body.
    m_ui->setupUi(body());
    setWindowTitle(u"成员数据导出"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    resize(583, 212);
    // An empty chooser installs the default save dialog.
    setSaveNameChooser({});

    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TfrmGroupExportData::BitBtn1Click);
    connect(m_ui->button_ok, &QPushButton::clicked, this, &TfrmGroupExportData::button_okClick);
}

TfrmGroupExportData::~TfrmGroupExportData() = default;

void TfrmGroupExportData::setSaveNameChooser(SaveNameChooser chooser)
{
    if (!chooser) {
        // QFileDialog returns an empty name when the user cancels, which OnBackWorkDone reads as
        // "write nothing".
        chooser = [](QWidget *parent) { return QFileDialog::getSaveFileName(parent, u"保存"_s); };
    }
    m_chooser = std::move(chooser);
}

QString TfrmGroupExportData::excelFileName(const QString &chosen)
{
    // The size must exceed 4, so "data.XLS" is kept, ".xls" alone becomes ".xls.xls", and
    // "data.xlsx" becomes "data.xlsx.xls".
    if (chosen.size() > 4 && chosen.right(4).toUpper() == u".XLS"_s) {
        return chosen;
    }
    return chosen + u".xls"_s;
}

QStringList TfrmGroupExportData::accountHeader()
{
    // Fifty-three captions, in the order of accountCells.
    return {
        u"id"_s,           u"登陆名称"_s,     u"市场类别"_s,     u"团体名称"_s,     u"现金余额"_s,     u"股票市值"_s,
        u"股市市值"_s,     u"冻结资金"_s,     u"盈亏总额"_s,     u"昨天市值"_s,     u"今天收益"_s,     u"今天排行"_s,
        u"上周市值"_s,     u"今周收益"_s,     u"今周排行"_s,     u"上月市值"_s,     u"今月收益"_s,     u"今月排行"_s,
        u"上季市值"_s,     u"今季收益"_s,     u"今季排行"_s,     u"上年市值"_s,     u"今年收益"_s,     u"今年排行"_s,
        u"团体今天排行"_s, u"团体今周排行"_s, u"团体今月排行"_s, u"团体今季排行"_s, u"团体今年排行"_s, u"总资产"_s,
        u"会员级别"_s,     u"积分"_s,         u"人气"_s,         u"股市市值备份"_s, u"是否公开帐户"_s, u"付费查看"_s,
        u"每次费用"_s,     u"计算排行"_s,     u"已经报名"_s,     u"isteacher"_s,    u"开户金额"_s,     u"开户日期"_s,
        u"actived"_s,      u"今天充值"_s,     u"今周充值"_s,     u"今月充值"_s,     u"今季充值"_s,     u"今年充值"_s,
        u"今天支出"_s,     u"今周支出"_s,     u"今月支出"_s,     u"今季支出"_s,     u"今年支出"_s};
}

QStringList TfrmGroupExportData::transactionHeader()
{
    // Nineteen captions, in the order of transactionCells.
    return {u"id"_s,       u"userID"_s,   u"登录名称"_s, u"交易类别"_s, u"交易性质"_s, u"股票代码"_s, u"股票名称"_s,
            u"发生数量"_s, u"买入价格"_s, u"卖出价格"_s, u"预买价格"_s, u"预卖价格"_s, u"成交金额"_s, u"扣除费用"_s,
            u"合计金额"_s, u"冻结资金"_s, u"交易盈亏"_s, u"交易时间"_s, u"结果"_s};
}

QList<Cell> TfrmGroupExportData::accountCells(const NS_service::AccountInfoDetail &a)
{
    // The opening day is its UTC date; an account without one gets an empty cell.
    const QString opened = AccountDetailRows::dayText(a.kaihuriqi);
    return {number(a.id),
            text(a.loginName),
            text(a.shichangleibie),
            text(a.tuantimingcheng),
            number(a.xianjinyue),
            number(a.gupiaoshizhi),
            number(a.gushishizhi),
            number(a.dongjiezijin),
            number(a.yingkuizonge),
            number(a.zuotianshizhi),
            number(a.jinrishouyi),
            number(a.jintianpaihang),
            number(a.shangzhoushizhi),
            number(a.jinzhoushouyi),
            number(a.jinzhoupaihang),
            number(a.shangyueshizhi),
            number(a.jinyueshouyi),
            number(a.jinyuepaihang),
            number(a.shangjishizhi),
            number(a.jinjishouyi),
            number(a.jinjipaihang),
            number(a.shangnianshizhi),
            number(a.jinnianshouyi),
            number(a.jinnianpaihang),
            number(a.tuantijintianpaihang),
            number(a.tuantijinzhoupaihang),
            number(a.tuantijinyuepaihang),
            number(a.tuantijinjipaihang),
            number(a.tuantijinnianpaihang),
            number(a.zongzichan),
            text(a.huiyuanjibie),
            number(a.jifen),
            number(a.renqi),
            number(a.gushishizhibeifen),
            text(a.shifougongkaizhanghu),
            number(a.fufeichakan),
            number(a.meicifeiyong),
            number(a.jisuanpaihang),
            number(a.yijingbaoming),
            number(a.isteacher),
            number(a.kaihujine),
            {opened, false},
            number(a.actived),
            number(a.jintianchongzhi),
            number(a.jinzhouchongzhi),
            number(a.jinrichongzhi),
            number(a.jinjichongzhi),
            number(a.jinnianchongzhi),
            number(a.jintianzhichu),
            number(a.jinzhouzhichu),
            number(a.jinyuezhichu),
            number(a.jinjizhichu),
            number(a.jinnianzhichu)};
}

QList<Cell> TfrmGroupExportData::transactionCells(const NS_service::JiaoYiLiuShuiInfo4BCB_forExportExcel &r)
{
    return {number(r.ID),
            number(r.userID),
            text(r.loginName),
            text(r.jiaoleibie),
            text(r.jiaoyixingzhi),
            text(r.label),
            text(r.name),
            number(r.fashengshuliang),
            number(r.mairujia),
            number(r.maichujia),
            number(r.prebuyjia),
            number(r.preselljia),
            number(r.chengjiaojine),
            number(r.kouchufeiyong),
            number(r.hejijine),
            number(r.dongjiezijin),
            number(r.jiaoyiyinkui),
            text(r.jiaoyishijian),
            text(r.jieguo)};
}

QString TfrmGroupExportData::groupId() const
{
    // Without an administered group, or without its id, the queries are sent an empty group id.
    return context().operatorInfo.adminGroup.value_or(NS_service::GroupInfo{}).GroupID.value_or(QString());
}

QPushButton *TfrmGroupExportData::buttonOf(qint32 code) const
{
    // Any code other than AccountsWork maps to button_ok.
    return code == AccountsWork ? m_ui->BitBtn1 : m_ui->button_ok;
}

void TfrmGroupExportData::runStep(qint32 code, const QString &text)
{
    BeginWork(text);
    // The button stays disabled until OnBackWorkDone, so a second click cannot start the same
    // query while one runs.
    buttonOf(code)->setEnabled(false);
    message.code = code;
    // Called through worker, which points at this dialog unless replaced, so the virtual
    // DoBackWork of whatever worker is set runs.
    worker->DoBackWork();
}

void TfrmGroupExportData::BitBtn1Click()
{
    runStep(AccountsWork, u"导出账户资料数据..."_s);
}

void TfrmGroupExportData::button_okClick()
{
    runStep(TransactionsWork, u"导出交易流水数据..."_s);
}

void TfrmGroupExportData::DoBackWork()
{
    // Reset first, so a query that fails cannot leave the earlier query's answer looking fresh.
    m_answered = false;
    switch (message.code) {
    case AccountsWork:
        // The result of guardServiceCalls becomes m_answered, separate from message.ok.
        m_answered = guardServiceCalls(
            message,
            [&] {
                m_accounts = service()->Group_query_GroupDataALL4BCB(groupId());
                message.ok = true;
                message.text = u"导出账户资料数据....成功"_s;
            },
            u"导出账户资料数据....错误。"_s);
        break;
    case TransactionsWork:
        m_answered = guardServiceCalls(
            message,
            [&] {
                m_transactions = service()->JiaoYiLiuShui_query_DataSet_for_Group4BCB(groupId());
                // An empty log counts as a failure in the status text, but m_answered is still
                // true. The user is then still offered a file, which holds only the header line.
                message.ok = !m_transactions.isEmpty();
                message.text = message.ok ? u"导出交易流水数据...成功。"_s : u"导出交易流水数据...失败。"_s;
            },
            u"导出交易流水数据...失败。"_s);
        break;
    default:
        return;
    }
    worker->OnBackWorkDone();
}

TabSeparatedWriter TfrmGroupExportData::file() const
{
    // The rows written follow message.code; any code other than AccountsWork writes the
    // transaction log.
    if (message.code == AccountsWork) {
        TabSeparatedWriter writer(accountHeader());
        for (const NS_service::AccountInfoDetail &account : m_accounts) {
            writer.addRow(accountCells(account));
        }
        return writer;
    }
    TabSeparatedWriter writer(transactionHeader());
    for (const NS_service::JiaoYiLiuShuiInfo4BCB_forExportExcel &record : m_transactions) {
        writer.addRow(transactionCells(record));
    }
    return writer;
}

void TfrmGroupExportData::OnBackWorkDone()
{
    QString status = message.text;
    // Only an answer is written: a failed query has nothing new to offer.
    if (m_answered) {
        // The save dialog appears only after the query has answered, so the rows are ready when a
        // name is chosen.
        const QString chosen = m_chooser(this);
        // A cancelled chooser writes nothing and keeps the query's status. Only a failed write
        // replaces it with the file error.
        if (!chosen.isEmpty() && !file().save(excelFileName(chosen))) {
            status = u"生成Excel 文件出错！"_s;
        }
    }
    EndWork(status);
    // Re-enabled whatever happened, so a failed query or write can be retried.
    buttonOf(message.code)->setEnabled(true);
}
