/*
 * Builds the about dialog from its form and the shared application context, then turns the picture
 * and the web-site label into links. The constructor fills each line once from the context. The
 * dialog's own eventFilter sends a left-button release on either control to ProgramIconClick,
 * which opens the configured site, and the button closes the box through accept. The destructor
 * removes the filter before the form object is released.
 */
#include "TAboutBox.h"

#include "UrlOpener.h"
#include "ui_TAboutBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

static void initSettingsResources()
{
    // Registers the settings resource so that the ":/settings" path rendered below resolves.
    Q_INIT_RESOURCE(settings);
}

TAboutBox::TAboutBox(QWidget *parent, Option::AppContext &context)
    : QDialog(parent), m_ui(std::make_unique<Ui::TAboutBox>()), m_context(context)
{
    initSettingsResources();
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(349, 294);

    // The picture takes the label's size from the form, so setupUi must run first. It is drawn
    // into a transparent pixmap, so the SVG fills the label with no background.
    QPixmap picture(m_ui->ProgramIcon->size());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QSvgRenderer(u":/settings/images/product.svg"_s).render(&painter);
    painter.end();
    m_ui->ProgramIcon->setPixmap(picture);

    const Option::OperatorInfo &info = m_context.operatorInfo;
    // A contest login shows the contest's title in place of the version.
    if (info.dasai == 1) {
        m_ui->label2->setText(info.dasaiInfo);
    } else {
        // Appends to the text the form already gave the label, so the version follows whatever
        // caption the form defines.
        m_ui->label2->setText(m_ui->label2->text() + u" V"_s + m_context.settings.version);
    }
    m_ui->label3->setText(u"明沼网 出品"_s);
    m_ui->label4->setText(u"客服热线："_s + m_context.config.supportTelephone);
    m_ui->Label1->setText(m_context.config.webSite);
    QPalette link = m_ui->Label1->palette();
    link.setColor(QPalette::WindowText, Qt::blue);
    m_ui->Label1->setPalette(link);

    m_ui->ProgramIcon->installEventFilter(this);
    m_ui->Label1->installEventFilter(this);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
}

TAboutBox::~TAboutBox()
{
    // The children outlive the form's pointers; they must not reach the filter while they go.
    m_ui->ProgramIcon->removeEventFilter(this);
    m_ui->Label1->removeEventFilter(this);
}

void TAboutBox::ProgramIconClick()
{
    UrlOpener::open(m_context.config.webSite, true);
}

void TAboutBox::BitBtn1Click()
{
    accept();
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the picture or the site label counts as a click. Returning
    // true consumes it; every other event and watched object goes on to QDialog.
    if ((watched == m_ui->ProgramIcon || watched == m_ui->Label1) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        ProgramIconClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
