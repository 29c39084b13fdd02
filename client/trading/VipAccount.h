#pragma once

#include "ServiceRecords.h"

#include <QString>

#include <initializer_list>
#include <optional>

class QComboBox;
class QTimer;
class QWidget;
namespace Option {
class OperatorInfo;
struct AppContext;
} // namespace Option

/// The account of the members-only panes (short sale, closing a short): the user's first VIP account, fixed
/// for the pane's life. Other panes change the current account freely, so the pane makes its own current
/// again before each of its units of work.
class VipAccount
{
public:
    /// Lists the first VIP account alone in `box`, makes it current and disables the box (the account
    /// cannot be changed here). Without a VIP account the box stays empty and the current account as it was.
    void choose(QComboBox *box, Option::OperatorInfo &info);
    bool found() const { return m_account.has_value(); }
    /// Without a VIP account the pane starts nothing and takes no input: `start` is stopped and `inputs`
    /// disabled. False then; true when the pane has its account.
    bool holdOff(QTimer *start, std::initializer_list<QWidget *> inputs) const;
    /// Makes the pane's account current again; false when there is none.
    bool restore(Option::OperatorInfo &info) const;

    /// What the pane says when the user has no VIP account.
    static QString missingText();
    /// Whether the user may use a members' feature: membership level 1, or a contest login. Anyone else
    /// is asked `question` (caption `caption`) and Yes opens the VIP page; false then.
    static bool memberOrAsk(QWidget *parent, const Option::AppContext &context, const QString &caption,
                            const QString &question);

private:
    std::optional<NS_service::AccountInfo> m_account;
};
