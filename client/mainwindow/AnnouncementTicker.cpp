/*
 * Scrolls the service's announcements through the status-bar strip. The single-shot heart timer
 * fires once, 6 s after start(), and calls the fetch; show() stores the answer and starts the 50
 * ms scroll timer. Each scroll tick moves the label one pixel left and, once it has fully left the
 * strip, brings in the next line. The event filter on both the label and the strip pauses on
 * hover, opens addresses on click and follows strip resizes, while lineCount() keeps every index
 * within the lines that arrived.
 */
#include "AnnouncementTicker.h"

#include "UrlOpener.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

using namespace Qt::StringLiterals;

AnnouncementTicker::AnnouncementTicker(QWidget *strip, QLabel *line, Fetch fetch, QObject *parent)
    : QObject(parent), m_strip(strip), m_line(line), m_fetch(std::move(fetch)), m_heart(new QTimer(this)),
      m_scroll(new QTimer(this))
{
    m_heart->setObjectName(u"Timer_heart"_s);
    m_heart->setInterval(6000);
    // Single-shot, so each start() leads to exactly one fetch.
    m_heart->setSingleShot(true);
    m_scroll->setObjectName(u"Timer_gonggao"_s);
    // 50 ms per one-pixel step gives 20 pixels per second.
    m_scroll->setInterval(50);
    connect(m_heart, &QTimer::timeout, this, &AnnouncementTicker::Timer_heartTimer);
    connect(m_scroll, &QTimer::timeout, this, &AnnouncementTicker::Timer_gonggaoTimer);
    m_line->clear();
    // Both widgets share one filter; eventFilter tells them apart by `watched`.
    m_line->installEventFilter(this);
    m_strip->installEventFilter(this);
    setLineColour(Qt::red);
}

void AnnouncementTicker::start()
{
    m_heart->start();
}

void AnnouncementTicker::Timer_heartTimer()
{
    m_heart->stop();
    // A failed call leaves no announcements for this run.
    if (const std::optional<NS_service::Gong_Gao> answer = m_fetch ? m_fetch() : std::nullopt) {
        show(*answer);
    }
}

void AnnouncementTicker::show(const NS_service::Gong_Gao &announcements)
{
    m_scroll->stop();
    m_announcements = announcements;
    m_line->clear();
    // With no line to show, the label stays empty and the scroll timer stays stopped.
    if (lineCount() > 0) {
        enterLine(0);
        m_scroll->start();
    }
    emit announcementsChanged();
}

int AnnouncementTicker::lineCount() const
{
    // The count comes from the service: it may promise more lines than came, or be negative.
    const qsizetype lines = m_announcements.lines ? m_announcements.lines->size() : 0;
    // Example: count 5 with 3 lines gives min 3, kept at 3; count -2 gives min -2, raised to 0.
    return int(qBound<qsizetype>(0, qMin<qsizetype>(m_announcements.count, lines), lines));
}

bool AnnouncementTicker::isScrolling() const
{
    return m_scroll->isActive();
}

void AnnouncementTicker::enterLine(int index)
{
    m_index = index;
    m_line->setText(m_announcements.lines->at(index));
    m_line->adjustSize();
    // x equal to the strip width puts the line just past the right edge, so it scrolls in from
    // outside.
    m_line->setGeometry(m_strip->width(), 0, m_line->width(), m_strip->height());
    setLineColour(Qt::red);
}

void AnnouncementTicker::Timer_gonggaoTimer()
{
    const int count = lineCount();
    if (count < 1) {
        m_scroll->stop();
        return;
    }
    m_line->move(m_line->x() - 1, m_line->y());
    if (m_line->x() > -m_line->width()) {
        return;
    }
    // The line has left the strip on the left: the next one enters on the right.
    enterLine(m_index + 1 < count ? m_index + 1 : 0);
}

void AnnouncementTicker::setLineColour(const QColor &colour)
{
    QPalette colours = m_line->palette();
    colours.setColor(QPalette::WindowText, colour);
    m_line->setPalette(colours);
}

bool AnnouncementTicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_strip && event->type() == QEvent::Resize) {
        // The strip gets its height from the status bar's layout, possibly after the first line entered.
        m_line->resize(m_line->width(), m_strip->height());
        return QObject::eventFilter(watched, event);
    }
    // Without lines to show, hover and clicks pass through unchanged.
    if (watched != m_line || lineCount() < 1) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Enter:
        m_scroll->stop();
        setLineColour(Qt::blue);
        break;
    case QEvent::Leave:
        setLineColour(Qt::red);
        m_scroll->start();
        break;
    case QEvent::MouseButtonPress: {
        const QStringList urls = m_announcements.urls.value_or(QStringList());
        // Only web pages open: the address comes from the service.
        if (m_index < urls.size()) {
            UrlOpener::open(urls.at(m_index), true);
        }
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
