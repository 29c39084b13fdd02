/*
 * Keeps the single VIP account of a members-only pane. choose picks the first account whose type
 * TFrameBase::IsVipAccount accepts, shows it alone in a disabled box and makes it current. restore
 * makes that account current again, and holdOff stops the pane when there is none. memberOrAsk
 * gates members' features by the operator's two flags and offers the VIP page to everyone else.
 */
#include "VipAccount.h"

#include "AppContext.h"
#include "MessageBox.h"
#include "OperatorInfo.h"
#include "TFrameBase.h"
#include "UrlOpener.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

void VipAccount::choose(QComboBox *box, Option::OperatorInfo &info)
{
    // The account is cleared first, so a later call that finds no VIP account leaves found() false
    // instead of keeping the previous one.
    m_account.reset();
    for (const NS_service::AccountInfo &account : std::as_const(info.accounts)) {
        if (TFrameBase::IsVipAccount(account.accountType.value_or(QString()))) {
            m_account = account;
            break;
        }
    }
    if (box) {
        // Filling is set-up, not the user's choice.
        const QSignalBlocker blocker(box);
        box->clear();
        if (m_account) {
            box->addItem(m_account->accountName.value_or(QString()));
            box->setCurrentIndex(0);
        }
        box->setEnabled(false);
    }
    // Without a VIP account, restore returns false and leaves currentAccount as it was.
    restore(info);
}

bool VipAccount::holdOff(QTimer *start, std::initializer_list<QWidget *> inputs) const
{
    if (m_account) {
        return true;
    }
    // Nothing may go out for whatever account another pane left current.
    start->stop();
    for (QWidget *input : inputs) {
        input->setEnabled(false);
    }
    return false;
}

bool VipAccount::restore(Option::OperatorInfo &info) const
{
    if (!m_account) {
        return false;
    }
    info.currentAccount = *m_account;
    return true;
}

QString VipAccount::missingText()
{
    return u"没有VIP账户，不能进行此操作。"_s;
}

bool VipAccount::memberOrAsk(QWidget *parent, const Option::AppContext &context, const QString &caption,
                             const QString &question)
{
    const Option::OperatorInfo &info = context.operatorInfo;
    if (info.dasai == 1 || info.huiyuanDengji == 1) {
        return true;
    }
    // Only a Yes opens the page. A non-member gets false either way.
    if (MessageBox::question(parent, caption, question)) {
        UrlOpener::open(context.config.vipPage);
    }
    return false;
}
