#pragma once

#include "TfrmBase.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmGroupMemberMange;
}

class QMenu;

/// The dialog "成员剔出" of a group's administrator: the approved members with all their figures, removing
/// one from the group (work code 1); a member's home page from the right-click menu, and the member's account
/// window from it too, or by a double-click or Enter on the row. The list reloads (work code 0) after every
/// removal attempt.
class TfrmGroupMemberMange : public TfrmBase
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        ListWork = 0,
        RemoveWork = 1,
    };

    /// Frees itself when closed; loads the members once it shows.
    TfrmGroupMemberMange(QWidget *owner, Option::AppContext &context);
    ~TfrmGroupMemberMange() override;

    const NS_service::ArrayOfAccountInfoDetail &members() const { return m_members; }
    const QString &chosenAccountId() const { return m_chosenAccountId; }
    /// The outcome text of the last removal (the status bar moves on to the reload's).
    const QString &actionText() const { return m_actionText; }

    /// Loads the members (work code 0).
    void start();

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void ListView_ChiGuSelectItem();
    void button_okClick();
    void button_returnClick();
    void N1Click();
    /// The chosen row's account window (menu "查看账户", double-click, Enter).
    void N2Click();

protected:
    void firstShown() override;

private:
    int selectedIndex() const;

    std::unique_ptr<Ui::TfrmGroupMemberMange> m_ui;
    NS_service::ArrayOfAccountInfoDetail m_members;
    QString m_chosenAccountId;
    QString m_actionText;
    QMenu *PopupMenu1 = nullptr;
};
