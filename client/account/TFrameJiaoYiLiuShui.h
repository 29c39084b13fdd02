#pragma once

#include "TFrameAccountPane.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TFrameJiaoYiLiuShui;
}

/// The transaction log pane: every order, fill and cancellation of one account between two dates (at most
/// 20 days apart), sortable, coloured by each trade's profit, with links to the stocks' quotes pages. Read
/// only. Work code 1: query.
class TFrameJiaoYiLiuShui : public TFrameAccountPane
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        QueryWork = 1,
    };

    /// The pane's work record: the range as the pickers hold it, date and time of day. The pickers show
    /// the dates; the times are those the range was created with.
    struct Range
    {
        QDateTime from;
        QDateTime to;
    };

    /// The longest range "查询数据" accepts, in whole days.
    static constexpr int MaxDays = 20;

    TFrameJiaoYiLiuShui(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameJiaoYiLiuShui() override;

    const QList<NS_service::JiaoYiLiuShuiInfo4BCB> &records() const { return m_records; }
    const Range &range() const { return m_range; }
    /// Sets both ends of the range (and the pickers).
    void setRange(const QDateTime &from, const QDateTime &to);

    /// The 16 columns of a transaction log list (other windows show the log alike).
    static QList<ReportColumn> columns();
    /// A log record's cells in column order (its account name and type are not shown).
    static QStringList cells(const NS_service::JiaoYiLiuShuiInfo4BCB &record);
    /// A date as the service reads it, whatever the user's locale: "2026/12/9".
    static QString wireDate(const QDate &date);
    /// Whole days between two moments of the wall clock (daylight saving does not shorten a day), truncated.
    static qint64 wholeDaysBetween(const QDateTime &a, const QDateTime &b);

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void ComboBox_accountNameCloseUp() override;
    void Label50Click();

private:
    void query();

    std::unique_ptr<Ui::TFrameJiaoYiLiuShui> m_ui;
    Range m_range;
    QList<NS_service::JiaoYiLiuShuiInfo4BCB> m_records;
};
