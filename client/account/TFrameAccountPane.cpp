/*
 * Base of the account panes. The constructor makes Timer1 (1000 ms, not started); a subclass calls
 * setUpAccountPane after setupUi, which places the pane, wraps its list, fills and connects the
 * account box and starts the timer, whose first timeout stops it and runs the subclass's close-up
 * for the first load. Clickable labels are kept in m_clicks and served by eventFilter, and
 * resizeEvent keeps the list and the top-right label fitted to the pane.
 */
#include "TFrameAccountPane.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

TFrameAccountPane::TFrameAccountPane(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameBase(panel, host, statusControl, context)
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrameAccountPane::Timer1Timer);
}

TFrameAccountPane::~TFrameAccountPane() = default;

void TFrameAccountPane::setUpAccountPane(QComboBox *accountBox, QTreeWidget *list, const QList<ReportColumn> &columns)
{
    // stretchToWidth must be set before this call: it is read only here and in resizeEvent.
    if (stretchToWidth && parentWidget()) {
        resize(parentWidget()->width() - 2, height());
    }
    move(0, y());
    m_accountBox = accountBox;
    if (list) {
        m_report = new ReportList(list, columns);
        m_report->setSortable(true);
    }
    fillAccountBox(accountBox);
    // activated fires on every choice by the user, also when the same account is chosen again, so
    // each choice reloads.
    connect(accountBox, &QComboBox::activated, this, &TFrameAccountPane::ComboBox_accountNameCloseUp);
    Timer1->start();
}

void TFrameAccountPane::Timer1Timer()
{
    // Stopping first makes the timer fire once per start.
    Timer1->stop();
    ComboBox_accountNameCloseUp();
}

void TFrameAccountPane::reselectAccount()
{
    // A pane without an account box passes -1.
    selectAccount(m_accountBox ? m_accountBox->currentIndex() : -1);
}

void TFrameAccountPane::makeClickable(QLabel *label, std::function<void()> onClick)
{
    // A second call for the same label replaces its handler.
    m_clicks.insert(label, std::move(onClick));
    label->installEventFilter(this);
}

QList<QTreeWidgetItem *> TFrameAccountPane::showRows(const QList<QStringList> &rows)
{
    // Only for panes set up with a list: m_report is null otherwise.
    QTreeWidget *list = m_report->view();
    list->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const QStringList &cells : rows) {
        items.append(new QTreeWidgetItem(cells));
    }
    list->addTopLevelItems(items);
    return items;
}

bool TFrameAccountPane::eventFilter(QObject *watched, QEvent *event)
{
    // Only the release of the left button counts as a click; the press passes on unchanged.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const auto found = m_clicks.constFind(watched);
        if (found != m_clicks.constEnd()) {
            // A copy: the handler may replace the pane's links.
            const std::function<void()> onClick = found.value();
            onClick();
            return true;
        }
    }
    // Events of other objects, and other events of the labels, go to the base class.
    return TFrameBase::eventFilter(watched, event);
}

void TFrameAccountPane::resizeEvent(QResizeEvent *event)
{
    TFrameBase::resizeEvent(event);
    if (m_report) {
        QTreeWidget *list = m_report->view();
        // Example: a stretched pane 800 wide with the list at x 4 gives a list 792 wide, the same
        // margin on both sides; a pane 600 high with the list at y 40 gives 556.
        const int width = stretchToWidth ? std::max(0, this->width() - 2 * list->x()) : list->width();
        list->setGeometry(list->x(), list->y(), width, std::max(0, height() - list->y() - 4));
    }
    if (m_topRight) {
        // Example: pane 800 wide, label 60 wide: the label goes to x 732, 8 from the right edge.
        m_topRight->move(std::max(0, width() - m_topRight->width() - 8), m_topRight->y());
    }
}
