#pragma once

#include "ServiceSource.h"

#include <QObject>

class QDialog;
class QLabel;
class QMovie;
class QStatusBar;
class QWidget;

/// The window furniture shared by TfrmBase and TfrmBaseLogin: the body the derived dialog fills, the
/// status bar below it and the busy animation over its top-right corner, with the dialogs' font.
/// A dialog that sets no size of its own opens at the size its form gave the body, plus the status bar.
/// On the dialog's first show it names the dialog's input fields from their caption labels. It also holds
/// where the dialog's service proxies come from.
class DialogWorkFrame : public QObject
{
    Q_OBJECT

public:
    explicit DialogWorkFrame(QDialog *dialog);

    QWidget *body() const { return m_body; }
    QLabel *animation() const { return m_animation; }
    QStatusBar *statusBar() const { return m_statusBar; }
    QMovie *movie() const { return m_movie; }
    ServiceSource &services() { return m_services; }
    const ServiceSource &services() const { return m_services; }

    void showStatus(const QString &text);
    void beginWork(const QString &text);
    void endWork(const QString &text);

    static constexpr int AnimationWidth = 41;
    static constexpr int AnimationHeight = 32;
    static constexpr int AnimationMargin = 8;
    static constexpr int StatusBarHeight = 19;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeAnimation();

    QDialog *m_dialog;
    QWidget *m_body;
    QLabel *m_animation;
    QStatusBar *m_statusBar;
    QMovie *m_movie = nullptr;
    ServiceSource m_services;
    bool m_shown = false;
};
