#pragma once

#include <QList>
#include <QString>

class QWidget;

/// The client's message boxes. In test mode no box appears: every box is recorded and a question takes
/// the next queued answer (No when none is queued).
class MessageBox
{
public:
    enum class Kind
    {
        Information,
        Question,
    };
    struct Shown
    {
        Kind kind;
        QString caption;
        QString text;
    };

    /// A plain information box with an OK button. An empty caption means the application's title.
    static void information(QWidget *parent, const QString &text, const QString &caption = QString());
    /// A Yes/No question with the question icon; true only for Yes.
    static bool question(QWidget *parent, const QString &caption, const QString &text);

    /// The caption of boxes shown without one. It is not Qt's display name: on X11 that is appended to
    /// every window's title, which would double the main window's title that already names the program.
    static void setApplicationTitle(const QString &title);

    static void setTestMode(bool on);
    static void setNextAnswer(bool yes);
    static QList<Shown> shown();
    static void clearShown();
};
