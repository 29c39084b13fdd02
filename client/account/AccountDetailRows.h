#pragma once

#include "ServiceGuard.h"
#include "ServiceRecords.h"
#include "ServiceSoap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

/// The figures of an account's detail as the account windows show them: one caption and one text per
/// figure, in the order of the detail list. Decimals show the text the service sent, whole numbers are
/// written in decimal, the opening date is the UTC date "yyyy-MM-dd".
class AccountDetailRows
{
public:
    struct Row
    {
        QString caption;
        QString value;
    };

    /// The rows of the detail list. A figure the service left out (a decimal or date without text) cannot
    /// be shown: the list ends before it.
    static QList<Row> rows(const NS_service::AccountInfoDetail &detail);
    /// The text of the figure with `caption`; empty when it was left out or there is no such figure.
    static QString value(const NS_service::AccountInfoDetail &detail, const QString &caption);
    /// The UTC date "yyyy-MM-dd" of a date the service sent; empty when it sent none.
    static QString dayText(const NS_service::TXSDateTime &value);
    /// The 23 cells of an account in a ranking list: login name, market, group, stock value, cash, total
    /// assets, profit, then the starting value, gain and rank of the day, week, month, quarter and year, and
    /// the opening day.
    static QStringList rankingCells(const NS_service::AccountInfoDetail &detail);

    /// Asks `soap` for the detail of `accountId` and writes the outcome into a window's work message:
    /// "获取账户信息...完成。", or "获取账户信息...失败。" (also when the service has no such account), or the
    /// network-failure text. The detail, or nothing on failure.
    template <class Message>
    static std::optional<NS_service::AccountInfoDetail> load(Message &message, NS_service::ServiceSoap &soap,
                                                             const QString &accountId)
    {
        std::optional<NS_service::AccountInfoDetail> detail;
        const QString failed = QStringLiteral("获取账户信息...失败。");
        guardServiceCalls(
            message,
            [&] {
                detail = soap.Accountquery_detail(accountId);
                message.ok = detail.has_value();
                message.text = detail ? QStringLiteral("获取账户信息...完成。") : failed;
            },
            failed);
        return detail;
    }
};
