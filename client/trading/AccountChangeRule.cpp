#include "AccountChangeRule.h"

#include "OperatorInfo.h"

#include <QComboBox>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

void AccountChangeRule::follow(QComboBox *box, const Option::OperatorInfo &info)
{
    if (!box) {
        return;
    }
    // By id: the current account may be a copy taken before the list was refreshed.
    qsizetype index = -1;
    for (qsizetype i = 0; i < info.accounts.size() && index < 0; ++i) {
        if (info.accounts.at(i).accountID == info.currentAccount.accountID) {
            index = i;
        }
    }
    if (index < 0 || index >= box->count()) {
        return;
    }
    // Following another window is not the user's choice in this box.
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(int(index));
}

QString AccountChangeRule::notSentText(const Option::OperatorInfo &info)
{
    return u"账户已变更为%1，委托未发出，请确认后重新提交。"_s.arg(info.currentAccount.accountName.value_or(QString()));
}
