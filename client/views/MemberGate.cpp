/*
 * Works like VipAccount::memberOrAsk, but reads the operator info and VIP page through the pane's
 * context and parents the question to the pane.
 */
#include "MemberGate.h"

#include "MessageBox.h"
#include "TFrameBase.h"
#include "UrlOpener.h"

bool MemberGate::allows(TFrameBase &pane, const QString &caption, const QString &question)
{
    const Option::OperatorInfo &info = pane.context().operatorInfo;
    if (info.dasai == 1 || info.huiyuanDengji == 1) {
        return true;
    }
    if (MessageBox::question(&pane, caption, question)) {
        UrlOpener::open(pane.context().config.vipPage);
    }
    return false;
}
