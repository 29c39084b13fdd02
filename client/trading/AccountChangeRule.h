#pragma once

#include <QString>

class QComboBox;
namespace Option {
class OperatorInfo;
}

/// What an order pane does when, on confirming, it finds that another window (joining a team, the account
/// views) has made another account current: the current account wins. The pane shows it in its box, runs
/// its account-change step, sends nothing and says why; the user checks the order and confirms again.
/// The short-sale panes keep their fixed VIP account instead (VipAccount).
class AccountChangeRule
{
public:
    /// Selects the current account in `box` when the box lists it (the box lists `info.accounts` in
    /// order). An account the box does not list cannot be traded here: the box keeps its choice, which the
    /// pane's account-change step then makes current.
    static void follow(QComboBox *box, const Option::OperatorInfo &info);
    /// The status after the pane followed a change: the order was not sent.
    static QString notSentText(const Option::OperatorInfo &info);
};
