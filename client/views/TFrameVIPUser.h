#pragma once

#include "TFrameBase.h"

#include <QColor>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class ReportList;

namespace Ui {
class TFrameVIPUser;
}

/// The trading totals ("交易总量"): what all users bought and sold per stock, from the service's daily
/// stock-taking. Either the day's ranking of stocks by one of nine measures, or one stock day by day over
/// at most 31 days. A member feature.
class TFrameVIPUser : public TFrameBase
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        DayRankingWork = 0,
        OneStockWork = 1,
    };
    /// Which list is shown.
    enum View
    {
        NoQuery = 0,
        DayRanking = 1,
        OneStock = 2,
    };

    /// The longest range of the single-stock query, in whole days.
    static constexpr int MaxDays = 31;

    TFrameVIPUser(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameVIPUser() override;

    const QList<NS_service::JiaoYiLiuShuiInfo_pandian20090606> &totals() const { return m_totals; }
    View view() const { return m_view; }
    int sortColumn() const { return m_sortColumn; }

    /// The 23 columns of the day ranking (the single-stock view puts "日期" before them).
    static QStringList captions();
    /// A record's 23 cells in the day ranking's order; nullopt when one of its amounts is no number.
    static std::optional<QStringList> cells(const NS_service::JiaoYiLiuShuiInfo_pandian20090606 &record);
    /// Background and text colour of a cell of `column` in `view`, sorted on `sortColumn` (-1 none);
    /// nullopt where the list's own colours stay.
    static std::optional<std::pair<QColor, QColor>> cellColours(View view, int sortColumn, int column);

    void button_dayPHClick();
    void BitBtn_ggClick();

    void DoBackWork() override;
    void OnBackWorkDone() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void query(const std::function<QList<NS_service::JiaoYiLiuShuiInfo_pandian20090606>()> &call, const QString &done);
    void showTotals(View view);
    void ListView_dayPHColumnClick(int column);

    std::unique_ptr<Ui::TFrameVIPUser> m_ui;
    ReportList *m_report = nullptr;
    QList<NS_service::JiaoYiLiuShuiInfo_pandian20090606> m_totals;
    int m_sortColumn = -1;
    View m_view = NoQuery;
};
