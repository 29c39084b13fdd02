#pragma once

#include "TabSeparatedWriter.h"
#include "TfrmBase.h"

#include <functional>
#include <memory>

namespace Ui {
class TfrmGroupExportData;
}

class QPushButton;

/// The dialog "成员数据导出": saves the administered group's member figures (53 columns) or its whole
/// transaction log (19 columns) as a tab-separated ".xls" file a spreadsheet opens. A failed query offers
/// no file; a file that cannot be written leaves any old one as it was and the button usable.
class TfrmGroupExportData : public TfrmBase
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        AccountsWork = 0,
        TransactionsWork = 1,
    };

    /// Asks the user for the file to write; empty when cancelled.
    using SaveNameChooser = std::function<QString(QWidget *parent)>;

    TfrmGroupExportData(QWidget *owner, Option::AppContext &context);
    ~TfrmGroupExportData() override;

    /// Replaces the save dialog (tests); empty restores it.
    void setSaveNameChooser(SaveNameChooser chooser);

    /// The chosen name with ".xls" appended unless it already ends so (any letter case).
    static QString excelFileName(const QString &chosen);
    static QStringList accountHeader();
    static QStringList transactionHeader();
    static QList<TabSeparatedWriter::Cell> accountCells(const NS_service::AccountInfoDetail &account);
    static QList<TabSeparatedWriter::Cell>
    transactionCells(const NS_service::JiaoYiLiuShuiInfo4BCB_forExportExcel &record);

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void BitBtn1Click();
    void button_okClick();

private:
    void runStep(qint32 code, const QString &text);
    QString groupId() const;
    TabSeparatedWriter file() const;
    QPushButton *buttonOf(qint32 code) const;

    std::unique_ptr<Ui::TfrmGroupExportData> m_ui;
    SaveNameChooser m_chooser;
    QList<NS_service::AccountInfoDetail> m_accounts;
    QList<NS_service::JiaoYiLiuShuiInfo4BCB_forExportExcel> m_transactions;
    /// Whether the last query got an answer at all (an empty log is an answer, a fault is not).
    bool m_answered = false;
};
