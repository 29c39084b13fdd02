#pragma once

#include <QUrl>
#include <QWidget>

#include <memory>

class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class ViewerFolders;

/// The viewer's one window: frameless, untitled, at 0, 0, with the quotes page filling it. The page
/// follows every size the window is given, so a host that resizes the window gets a page of its size.
///
/// When the quotes page cannot be loaded the offline page from "plugins/" is shown instead (or the
/// program's own copy when that file is missing). With QUOTEVIEW_TRACE set, each finished page load is
/// written to standard error as "quoteview: page <loaded|offline> <monotonic ms> <url>".
class QuoteViewWindow : public QWidget
{
    Q_OBJECT

public:
    QuoteViewWindow(const QUrl &page, const ViewerFolders &folders, QWidget *parent = nullptr);
    ~QuoteViewWindow() override;

    /// Starts loading the quotes page.
    void start();

    QWebEngineView *view() const { return m_view; }
    QUrl pageUrl() const { return m_pageUrl; }
    QUrl offlineUrl() const { return m_offlineUrl; }
    /// Whether the offline page is what is shown (or being loaded).
    bool showingOffline() const { return m_offline; }

protected:
    void showEvent(QShowEvent *event) override;

signals:
    /// A page load ended; `offline` when it was the offline page.
    void pageShown(bool offline);

private:
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void showOffline();
    void showContextMenu(const QPoint &position);
    void about();

    QUrl m_pageUrl;
    QUrl m_offlineUrl;
    bool m_offline = false;
    // The page must go before its profile; the view, a child widget, is deleted first by hand.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEnginePage> m_page;
    QWebEngineView *m_view = nullptr;
};
