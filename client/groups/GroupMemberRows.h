#pragma once

#include "ReportList.h"
#include "ServiceRecords.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>

class QTreeWidget;
class TfrmBase;

/// The account rows of the group administration dialogs: the applicants' short figures and the members'
/// full ones, as columns and cell texts, and the "个人主页" menu both lists offer. Decimals show the text the
/// service sent, whole numbers are written in decimal, the opening date is the UTC date "yyyy-MM-dd".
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

    /// Gives `list` the right-click menu `PopupMenu1` with its entry `N1` "个人主页"; the entry runs `open`.
    template <class Dialog> static QMenu *addHomePageMenu(Dialog *dialog, QTreeWidget *list, void (Dialog::*open)());
    /// Opens the home page of the user `loginName` (asked of the service for the logged-in user) in the
    /// browser; a failure, an empty name or an address that is no web page does nothing.
    static void openHomePage(const TfrmBase &dialog, const QString &loginName);

private:
    static QMenu *makeMenu(QWidget *dialog, QTreeWidget *list);
};

template <class Dialog>
QMenu *GroupMemberRows::addHomePageMenu(Dialog *dialog, QTreeWidget *list, void (Dialog::*open)())
{
    QMenu *menu = makeMenu(dialog, list);
    QObject::connect(menu->actions().first(), &QAction::triggered, dialog, open);
    return menu;
}
