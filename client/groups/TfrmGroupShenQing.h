#pragma once

#include "TfrmBase.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmGroupShenQing;
}

class ReportList;

/// The dialog "申请加入": every group, an application to join the chosen one (work code 1) with the
/// current account, and leaving the current group (work code 2). Opening it makes the user's first contest
/// account current, which it stays after the dialog closes.
class TfrmGroupShenQing : public TfrmBase
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        ListWork = 0,
        ApplyWork = 1,
        QuitWork = 2,
    };

    /// Frees itself when closed; loads the groups once it shows.
    TfrmGroupShenQing(QWidget *owner, Option::AppContext &context);
    ~TfrmGroupShenQing() override;

    const NS_service::ArrayOfGroupListInfo4BCB &groups() const { return m_groups; }
    const QString &chosenGroupId() const { return m_chosenGroupId; }
    ReportList *groupList() const { return m_list; }

    /// Loads the group list (work code 0).
    void start();

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void ListView_ChiGuSelectItem();
    void button_okClick();
    void button_quitClick();
    void button_returnClick();

protected:
    void firstShown() override;

private:
    std::unique_ptr<Ui::TfrmGroupShenQing> m_ui;
    NS_service::ArrayOfGroupListInfo4BCB m_groups;
    QString m_chosenGroupId;
    ReportList *m_list = nullptr;
};
