/*
 * Builds the column sets and cell texts of the applicant and member lists in the group dialogs,
 * and gives those lists their row actions. The column functions and cell functions keep the same
 * order, so cell i lands under caption i. The row menu, a double-click and the Enter filter all
 * lead to the dialog's account callback. openAccountWindow runs its service query inside the
 * dialog's BeginWork/EndWork pair, then opens TfrmAccountInformation with the row's account moved
 * to the front. The window reuses the dialog's service factory for as long as the dialog lives.
 */
#include "GroupMemberRows.h"

#include "AccountDetailRows.h"
#include "MessageBox.h"
#include "ServiceGuard.h"
#include "TfrmAccountInformation.h"
#include "TfrmBase.h"
#include "UrlOpener.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimeZone>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Enter in a list opens the chosen row. The key stops here: passed on, it would also press the dialog's
// default button, which in these dialogs approves or removes the member.
class EnterOpensRow : public QObject
{
public:
    // Parented to the list, so the filter is deleted along with it.
    EnterOpensRow(QTreeWidget *list, std::function<void()> open) : QObject(list), m_open(std::move(open))
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Masking out KeypadModifier lets the keypad Enter count as well; Enter with Shift,
            // Ctrl or Alt still passes on to the dialog.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                m_open();
                return true;
            }
        }
        // Every other event goes on unchanged.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_open;
};

QString number(qint32 value)
{
    return QString::number(value);
}

QList<ReportColumn> columns(const QStringList &captions, int firstWidth, int width, int lastWidth)
{
    QList<ReportColumn> result;
    for (qsizetype i = 0; i < captions.size(); ++i) {
        // For example, the 23 applicant captions with widths 100, 100, 140 give 100 to column 0,
        // 140 to column 22 and 100 to each column between. With a single caption, i == 0 is tested
        // first, so it gets firstWidth.
        const int w = i == 0 ? firstWidth : (i == captions.size() - 1 ? lastWidth : width);
        result.append({captions.at(i), w, ReportList::Text});
    }
    return result;
}

} // namespace

QList<ReportColumn> GroupMemberRows::applicantColumns()
{
    return columns({u"登陆名称"_s, u"市场类别"_s, u"团体名称"_s, u"股票市值"_s, u"现金余额"_s, u"总资产"_s,
                    u"盈亏总额"_s, u"昨天市值"_s, u"今日收益"_s, u"今日排行"_s, u"上周市值"_s, u"今周收益"_s,
                    u"今周排行"_s, u"上月市值"_s, u"今月收益"_s, u"今月排行"_s, u"上季市值"_s, u"今季收益"_s,
                    u"今季排行"_s, u"上年市值"_s, u"今年收益"_s, u"今年排行"_s, u"开户日期"_s},
                   100, 100, 140);
}

QStringList GroupMemberRows::applicantCells(const NS_service::AccountInfoDetail &d)
{
    // The applicant cells are AccountDetailRows' ranking cells, which must follow the order of
    // applicantColumns.
    return AccountDetailRows::rankingCells(d);
}

QList<ReportColumn> GroupMemberRows::memberColumns()
{
    return columns({u"id"_s,       u"登陆名称"_s, u"市场类别"_s, u"团体名称"_s, u"现金余额"_s,     u"股票市值"_s,
                    u"股市市值"_s, u"冻结资金"_s, u"盈亏总额"_s, u"昨天市值"_s, u"今天收益"_s,     u"今天排行"_s,
                    u"上周市值"_s, u"今周收益"_s, u"今周排行"_s, u"上月市值"_s, u"今月收益"_s,     u"今月排行"_s,
                    u"上季市值"_s, u"今季收益"_s, u"今季排行"_s, u"上年市值"_s, u"今年收益"_s,     u"今年排行"_s,
                    u"总资产"_s,   u"会员级别"_s, u"积分"_s,     u"人气"_s,     u"股市市值备份"_s, u"是否公开帐户"_s,
                    u"付费查看"_s, u"每次费用"_s, u"计算排行"_s, u"已经报名"_s, u"开户金额"_s,     u"开户日期"_s,
                    u"今天充值"_s, u"今周充值"_s, u"今月充值"_s, u"今季充值"_s, u"今年充值"_s,     u"今天支出"_s,
                    u"今周支出"_s, u"今月支出"_s, u"今季支出"_s, u"今年支出"_s},
                   70, 100, 100);
}

QStringList GroupMemberRows::memberCells(const NS_service::AccountInfoDetail &d)
{
    // Forty-six cells, one for each caption of memberColumns and in the same order. An absent
    // optional text becomes an empty cell, decimals keep the service's text, and whole numbers are
    // written in decimal.
    return {d.id.value_or(QString()),
            d.loginName.value_or(QString()),
            d.shichangleibie.value_or(QString()),
            d.tuantimingcheng.value_or(QString()),
            d.xianjinyue.text(),
            d.gupiaoshizhi.text(),
            d.gushishizhi.text(),
            d.dongjiezijin.text(),
            d.yingkuizonge.text(),
            d.zuotianshizhi.text(),
            d.jinrishouyi.text(),
            number(d.jintianpaihang),
            d.shangzhoushizhi.text(),
            d.jinzhoushouyi.text(),
            number(d.jinzhoupaihang),
            d.shangyueshizhi.text(),
            d.jinyueshouyi.text(),
            number(d.jinyuepaihang),
            d.shangjishizhi.text(),
            d.jinjishouyi.text(),
            number(d.jinjipaihang),
            d.shangnianshizhi.text(),
            d.jinnianshouyi.text(),
            number(d.jinnianpaihang),
            d.zongzichan.text(),
            d.huiyuanjibie.value_or(QString()),
            number(d.jifen),
            number(d.renqi),
            d.gushishizhibeifen.text(),
            d.shifougongkaizhanghu.value_or(QString()),
            number(d.fufeichakan),
            d.meicifeiyong.text(),
            number(d.jisuanpaihang),
            number(d.yijingbaoming),
            number(d.kaihujine),
            AccountDetailRows::dayText(d.kaihuriqi),
            number(d.jintianchongzhi),
            number(d.jinzhouchongzhi),
            number(d.jinrichongzhi),
            number(d.jinjichongzhi),
            number(d.jinnianchongzhi),
            number(d.jintianzhichu),
            number(d.jinzhouzhichu),
            number(d.jinyuezhichu),
            number(d.jinjizhichu),
            number(d.jinnianzhichu)};
}

void GroupMemberRows::fill(QTreeWidget *list, const QList<QStringList> &cells)
{
    // Clearing the selection and current item first means no row of the old contents is left
    // chosen once the rows are replaced.
    list->clearSelection();
    list->setCurrentItem(nullptr);
    ReportList::replaceRows(list, cells);
}

void GroupMemberRows::openHomePage(const TfrmBase &dialog, const QString &loginName)
{
    // An empty name returns before any service proxy is made.
    if (loginName.isEmpty()) {
        return;
    }
    // The logged-in operator's own name and password go with the request; loginName only picks
    // whose page is asked for.
    const Option::OperatorInfo &info = dialog.context().operatorInfo;
    try {
        // Only a web address is opened, whatever else the service answers.
        UrlOpener::open(dialog.service()->URL_MainPage(info.loginName, info.password, loginName));
    } catch (const NS_service::TransportError &) {
    } catch (const NS_service::ServiceFault &) {
    }
}

void GroupMemberRows::openAccountWindow(TfrmBase &dialog, const NS_service::AccountInfoDetail &row)
{
    // Both keys are trimmed, so a row id of " 42 " still matches account 42.
    const QString loginName = row.loginName.value_or(QString()).trimmed();
    const QString accountId = row.id.value_or(QString()).trimmed();
    dialog.BeginWork(u"获取账户列表..."_s);
    TfrmBase::BackWorkMessage found;
    QList<NS_service::AccountInfo> accounts;
    // The last argument is the status text used when the calls fail. found.ok then stays false, so
    // the failure ends in the message box below.
    guardServiceCalls(
        found,
        [&] {
            // With an empty login name, accounts stays empty and the search below finds nothing.
            if (!loginName.isEmpty()) {
                accounts = dialog.service()->getAccountInfoList(loginName);
            }
            const auto chosen = std::find_if(accounts.begin(), accounts.end(), [&](const NS_service::AccountInfo &a) {
                // The row id is compared with the decimal text of accountID. An empty id matches
                // nothing, even when accounts were returned.
                return !accountId.isEmpty() && QString::number(a.accountID) == accountId;
            });
            found.ok = chosen != accounts.end();
            if (found.ok) {
                // The row's account leads: the window opens on the account the administrator chose.
                std::rotate(accounts.begin(), chosen, chosen + 1);
                found.text = u"获取账户列表...完成。"_s;
            } else {
                found.text = u"找不到用户“%1”的账户 %2，可能已被删除。"_s.arg(loginName, accountId);
            }
        },
        u"获取账户列表...失败。"_s);
    // The animation stops and the outcome shows in the status bar before any message box appears.
    dialog.EndWork(found.text);
    if (!found.ok) {
        MessageBox::information(&dialog, found.text);
        return;
    }
    auto *window = new TfrmAccountInformation(&dialog, dialog.context(), false, loginName, accounts);
    // The window's calls go wherever the dialog's go.
    window->setServiceFactory(
        [owner = QPointer<TfrmBase>(&dialog)](const QString &userName) -> std::unique_ptr<NS_service::ServiceSoap> {
            // The QPointer turns null once the dialog is destroyed. The window then falls back to
            // GetServiceSoap for the user it asks about.
            return owner ? owner->service() : NS_service::GetServiceSoap(userName);
        });
    // The dialogs stay on top of other windows: so must the window opened over them, or they would hide it.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Modal without a nested event loop, as the main window shows its dialogs; it frees itself when closed.
    window->setModal(true);
    window->show();
}

QMenu *GroupMemberRows::makeMenu(QWidget *dialog, QTreeWidget *list, const std::function<void()> &account)
{
    // The menu is owned by the dialog. It is also the context of the connections below, so they
    // end when the menu is deleted.
    auto *menu = new QMenu(dialog);
    menu->setObjectName(u"PopupMenu1"_s);
    // addRowMenu finds these entries as actions().at(0) and at(1), so this order must stay.
    QAction *entry = menu->addAction(u"个人主页"_s);
    entry->setObjectName(u"N1"_s);
    QAction *view = menu->addAction(u"查看账户"_s);
    view->setObjectName(u"N2"_s);
    // itemDoubleClicked's item and column arguments are dropped; account takes none.
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, menu, account);
    new EnterOpensRow(list, account);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, menu,
                     [menu, list](const QPoint &pos) { menu->popup(list->viewport()->mapToGlobal(pos)); });
    return menu;
}

int GroupMemberRows::selectedRow(const QTreeWidget *list, qsizetype rowCount)
{
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty()) {
        return -1;
    }
    // Only the first selected item counts. A child item gives -1 from indexOfTopLevelItem, which
    // the check also turns into -1.
    const int index = list->indexOfTopLevelItem(selected.first());
    // rowCount keeps the index within the data the caller holds: with 3 records, a selected sixth
    // row (index 5) gives -1.
    return index < rowCount ? index : -1;
}
