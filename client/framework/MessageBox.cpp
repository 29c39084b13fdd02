/*
 * Wraps QMessageBox behind a process-wide test switch. In test mode information and question
 * append a Shown record to a static list, and question takes the next queued answer; otherwise a
 * real box opens. The caption falls back to the title set with setApplicationTitle, then to Qt's
 * display name.
 */
#include "MessageBox.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace {

struct TestState
{
    bool on = false;
    QList<bool> answers;
    QList<MessageBox::Shown> shown;
};

QString &applicationTitle()
{
    static QString title;
    return title;
}

TestState &testState()
{
    static TestState state;
    return state;
}

// A caller's caption wins. An empty one becomes the application title, or Qt's display name while
// no title has been set.
QString captionOrTitle(const QString &caption)
{
    if (!caption.isEmpty()) {
        return caption;
    }
    return applicationTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : applicationTitle();
}

} // namespace

void MessageBox::information(QWidget *parent, const QString &text, const QString &caption)
{
    TestState &state = testState();
    if (state.on) {
        state.shown.append({Kind::Information, captionOrTitle(caption), text});
        return;
    }
    QMessageBox::information(parent, captionOrTitle(caption), text);
}

bool MessageBox::question(QWidget *parent, const QString &caption, const QString &text)
{
    TestState &state = testState();
    if (state.on) {
        state.shown.append({Kind::Question, captionOrTitle(caption), text});
        // An empty queue answers No. Each answer is used once, in the order setNextAnswer queued
        // it.
        return !state.answers.isEmpty() && state.answers.takeFirst();
    }
    // No is the default button, so pressing Enter answers No.
    return QMessageBox::question(parent, captionOrTitle(caption), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void MessageBox::setApplicationTitle(const QString &title)
{
    applicationTitle() = title;
}

// Switching either way drops the queued answers and the records, so one test's leftovers cannot
// reach the next.
void MessageBox::setTestMode(bool on)
{
    TestState &state = testState();
    state.on = on;
    state.answers.clear();
    state.shown.clear();
}

void MessageBox::setNextAnswer(bool yes)
{
    testState().answers.append(yes);
}

QList<MessageBox::Shown> MessageBox::shown()
{
    return testState().shown;
}

void MessageBox::clearShown()
{
    testState().shown.clear();
}
