#pragma once

#include "ReportList.h"
#include "TFrameBase.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

class QComboBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

/// What the account views share: an account box whose choice reloads the pane, one report list, a one-shot
/// Timer1 that runs the first load a second after creation, and labels used as links. A pane that spans the
/// workspace keeps its list as wide as itself; every pane keeps its list as tall as itself.
class TFrameAccountPane : public TFrameBase
{
    Q_OBJECT

public:
    ~TFrameAccountPane() override;

    ReportList *reportList() const { return m_report; }

    /// The one-shot start timer (1000 ms), enabled by setUpAccountPane.
    QTimer *Timer1 = nullptr;

    /// Stops the timer and loads as the account box's close-up does.
    void Timer1Timer();
    /// Makes the account chosen in the box current and reloads.
    virtual void ComboBox_accountNameCloseUp() = 0;

protected:
    TFrameAccountPane(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);

    /// After setupUi: `list` (if any) becomes a sortable report list of `columns`, `accountBox` is filled by the
    /// account rule and connected to the close-up, and Timer1 starts. A pane that spans the workspace
    /// (`stretchToWidth`) takes the panel's width less 2; every pane goes to the panel's left edge.
    void setUpAccountPane(QComboBox *accountBox, QTreeWidget *list, const QList<ReportColumn> &columns);
    /// A left click on `label` runs `onClick`.
    void makeClickable(QLabel *label, std::function<void()> onClick);
    /// Keeps `label` at the pane's top-right corner as the pane is resized.
    void anchorTopRight(QLabel *label) { m_topRight = label; }
    /// Before a load: the account shown in the box becomes current again (another pane may have changed it).
    void reselectAccount();
    /// Replaces the list's rows with `rows` (one text per column), in order; the new items, in that order.
    QList<QTreeWidgetItem *> showRows(const QList<QStringList> &rows);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QComboBox *m_accountBox = nullptr;
    ReportList *m_report = nullptr;
    QLabel *m_topRight = nullptr;
    QHash<QObject *, std::function<void()>> m_clicks;
};
