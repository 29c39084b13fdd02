#include "DialogWorkFrame.h"

#include "Accessibility.h"

#include <QDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QMovie>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The busy clip lives in this static library; nothing else would pull its resource object in.
static void initFrameworkResources()
{
    Q_INIT_RESOURCE(framework);
}

namespace {

// The body of a form laid out by coordinates has no size hint of its own; it asks for its form's size,
// so a dialog that sets no size opens at that size with the status bar below.
class DialogBody : public QWidget
{
public:
    using QWidget::QWidget;
    QSize formSize;

    QSize sizeHint() const override { return layout() || !formSize.isValid() ? QWidget::sizeHint() : formSize; }
};

// Tahoma where it is installed; otherwise the system family, whose fallbacks render Chinese.
QFont dialogFont(QFont font)
{
    const QString tahoma = u"Tahoma"_s;
    if (QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive)) {
        font.setFamily(tahoma);
    }
    font.setPixelSize(11);
    return font;
}

} // namespace

DialogWorkFrame::DialogWorkFrame(QDialog *dialog)
    : QObject(dialog), m_dialog(dialog), m_body(new DialogBody(dialog)), m_animation(new QLabel(dialog)),
      m_statusBar(new QStatusBar(dialog))
{
    initFrameworkResources();
    m_movie = new QMovie(u":/framework/busy.gif"_s, QByteArray(), this);
    dialog->setFont(dialogFont(dialog->font()));

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_body->setObjectName(u"body"_s);
    layout->addWidget(m_body, 1);
    m_statusBar->setObjectName(u"StatusBar1"_s);
    m_statusBar->setFixedHeight(StatusBarHeight);
    m_statusBar->setSizeGripEnabled(false);
    layout->addWidget(m_statusBar);

    m_animation->setObjectName(u"Animate2"_s);
    m_animation->setFixedSize(AnimationWidth, AnimationHeight);
    m_animation->setScaledContents(true);
    m_animation->setMovie(m_movie);
    m_animation->setAccessibleName(u"正在处理"_s);
    m_animation->hide();
    m_movie->setCacheMode(QMovie::CacheAll);

    dialog->installEventFilter(this);
    placeAnimation();
}

void DialogWorkFrame::showStatus(const QString &text)
{
    m_statusBar->showMessage(text);
}

void DialogWorkFrame::beginWork(const QString &text)
{
    placeAnimation();
    m_animation->show();
    m_animation->raise();
    m_movie->stop();
    m_movie->start();
    showStatus(text);
}

void DialogWorkFrame::endWork(const QString &text)
{
    m_movie->stop();
    m_animation->hide();
    showStatus(text);
}

void DialogWorkFrame::placeAnimation()
{
    m_animation->move(m_dialog->width() - AnimationMargin - AnimationWidth, AnimationMargin);
}

bool DialogWorkFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dialog) {
        switch (event->type()) {
        case QEvent::Polish:
            // Before the first layout pass the body still has the size its form's setupUi gave it.
            if (!m_body->layout() && m_body->testAttribute(Qt::WA_Resized)) {
                static_cast<DialogBody *>(m_body)->formSize = m_body->size();
                m_body->updateGeometry();
            }
            break;
        case QEvent::Resize:
            placeAnimation();
            break;
        case QEvent::Show:
            if (!m_shown) {
                m_shown = true;
                Accessibility::labelFields(m_dialog);
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
