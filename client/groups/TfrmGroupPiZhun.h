#pragma once

#include "TfrmBase.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmGroupPiZhun;
}

class QMenu;

/// The dialog "审批" of a group's administrator: the accounts that applied to the group, approving one
/// (work code 1) or all (2), turning one away (3); an applicant's home page from the right-click menu, and
/// the applicant's account window from it too, or by a double-click or Enter on the row.
/// The list reloads (work code 0) after every action, whatever its outcome.
class TfrmGroupPiZhun : public TfrmBase
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        ListWork = 0,
        ApproveWork = 1,
        ApproveAllWork = 2,
        RejectWork = 3,
    };

    /// Frees itself when closed; loads the applications once it shows.
    TfrmGroupPiZhun(QWidget *owner, Option::AppContext &context);
    ~TfrmGroupPiZhun() override;

    const NS_service::ArrayOfAccountInfoDetail &applications() const { return m_applications; }
    const QString &chosenAccountId() const { return m_chosenAccountId; }
    /// The outcome text of the last approval or rejection (the status bar moves on to the reload's).
    const QString &actionText() const { return m_actionText; }

    /// Loads the applications (work code 0).
    void start();

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void ListView_ChiGuSelectItem();
    void button_okClick();
    void button_okALLClick();
    void button_quitClick();
    void button_returnClick();
    void N1Click();
    /// The chosen row's account window (menu "查看账户", double-click, Enter).
    void N2Click();

protected:
    void firstShown() override;

private:
    /// The application of the selected row, or -1.
    int selectedIndex() const;
    void runAction(qint32 code, const QString &question, QWidget *button, bool needsRow);

    std::unique_ptr<Ui::TfrmGroupPiZhun> m_ui;
    NS_service::ArrayOfAccountInfoDetail m_applications;
    QString m_chosenAccountId;
    QString m_actionText;
    QMenu *PopupMenu1 = nullptr;
};
