#pragma once

#include "ReportList.h"
#include "ServiceRecords.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>

#include <functional>

class QTreeWidget;
class TfrmBase;

/// The account rows of the group administration dialogs: the applicants' short figures and the members'
/// full ones, as columns and cell texts, and what both lists offer on a row: the "个人主页" menu entry and
/// the account window ("查看账户" in the menu, a double-click or Enter). Decimals show the text the service
/// sent, whole numbers are written in decimal, the opening date is the UTC date "yyyy-MM-dd".
class GroupMemberRows
{
public:
    static QList<ReportColumn> applicantColumns();
    static QStringList applicantCells(const NS_service::AccountInfoDetail &detail);
    static QList<ReportColumn> memberColumns();
    static QStringList memberCells(const NS_service::AccountInfoDetail &detail);

    /// The index of the selected row when it is one of the first `rowCount` rows, else -1.
    static int selectedRow(const QTreeWidget *list, qsizetype rowCount);
    /// Replaces the rows of `list` with `cells`, none selected.
    static void fill(QTreeWidget *list, const QList<QStringList> &cells);

    /// Gives `list` the right-click menu `PopupMenu1` with the entries `N1` "个人主页", which runs `homePage`,
    /// and `N2` "查看账户", which runs `account` as a double-click on a row and Enter in the list also do.
    template <class Dialog>
    static QMenu *addRowMenu(Dialog *dialog, QTreeWidget *list, void (Dialog::*homePage)(), void (Dialog::*account)());
    /// Opens the home page of the user `loginName` (asked of the service for the logged-in user) in the
    /// browser; a failure, an empty name or an address that is no web page does nothing.
    static void openHomePage(const TfrmBase &dialog, const QString &loginName);
    /// Opens the window "账户信息" over `dialog` on the accounts of `row`'s user, `row`'s account first and
    /// chosen. When the service no longer lists that account for that user, or cannot be asked, a message
    /// box says so and no window opens. The outcome also shows in `dialog`'s status bar.
    static void openAccountWindow(TfrmBase &dialog, const NS_service::AccountInfoDetail &row);

private:
    static QMenu *makeMenu(QWidget *dialog, QTreeWidget *list, const std::function<void()> &account);
};

template <class Dialog>
QMenu *GroupMemberRows::addRowMenu(Dialog *dialog, QTreeWidget *list, void (Dialog::*homePage)(),
                                   void (Dialog::*account)())
{
    QMenu *menu = makeMenu(dialog, list, [dialog, account] { (dialog->*account)(); });
    QObject::connect(menu->actions().at(0), &QAction::triggered, dialog, homePage);
    QObject::connect(menu->actions().at(1), &QAction::triggered, dialog, account);
    return menu;
}
