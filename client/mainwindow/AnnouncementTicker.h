#pragma once

#include "ServiceRecords.h"

#include <QObject>

#include <functional>
#include <optional>

class QLabel;
class QTimer;
class QWidget;

/// The announcement line of the status bar: fetches the service's announcements once, 6 s after start(),
/// then scrolls them one after another from right to left through `strip`, a pixel every 50 ms, for the rest
/// of the run. Hovering stops the line, a click opens the shown line's address (web pages only).
///
/// Only the first min(count, number of lines) lines are shown; a line without an address opens nothing.
class AnnouncementTicker : public QObject
{
    Q_OBJECT

public:
    /// Asks the service for the announcements; nothing when the call failed.
    using Fetch = std::function<std::optional<NS_service::Gong_Gao>()>;

    /// `line` is a child of `strip` outside any layout: the ticker places it.
    AnnouncementTicker(QWidget *strip, QLabel *line, Fetch fetch, QObject *parent = nullptr);

    /// Starts the countdown to the one fetch.
    void start();

    /// The fetch: takes the service's answer, then starts scrolling when there is a line to show.
    void Timer_heartTimer();
    /// One step of the scroll.
    void Timer_gonggaoTimer();
    /// Shows these announcements from their first line, entering at the right edge.
    void show(const NS_service::Gong_Gao &announcements);

    /// How many lines take turns: min(count, lines), never below 0.
    int lineCount() const;
    int shownIndex() const { return m_index; }
    bool isScrolling() const;

signals:
    /// The announcements were replaced (the status bar makes room for them).
    void announcementsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enterLine(int index);
    void setLineColour(const QColor &colour);

    QWidget *m_strip;
    QLabel *m_line;
    Fetch m_fetch;
    NS_service::Gong_Gao m_announcements;
    int m_index = 0;
    QTimer *m_heart;
    QTimer *m_scroll;
};
