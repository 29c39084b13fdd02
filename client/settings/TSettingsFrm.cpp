/*
 * Shows and edits the boss-key, autostart and program-path settings held in the context's
 * SettingInfo. The constructor fills the key list and calls FormCreate, which copies the stored
 * strings into the controls. checkBox_keyenabledClick greys the key controls to match the tick.
 * button_okClick writes every control back as strings and calls SaveSettings before accepting,
 * while the return button rejects and leaves the settings untouched. Booleans are kept as text,
 * read by parseBool and written by boolText.
 */
#include "TSettingsFrm.h"

#include "ui_TSettingsFrm.h"

#include <QFileDialog>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

/// "True" or "False" in any case; anything else is no boolean.
std::optional<bool> parseBool(const QString &text)
{
    // The comparison ignores case, so "TRUE" and "true" both read as true; an empty or any other
    // text gives nullopt.
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(u"false"_s, Qt::CaseInsensitive) == 0) {
        return false;
    }
    return std::nullopt;
}

QString boolText(bool value)
{
    // Always writes the capitalised form, which parseBool reads back.
    return value ? u"True"_s : u"False"_s;
}

} // namespace

TSettingsFrm::TSettingsFrm(QWidget *parent, Option::AppContext &context)
    : QDialog(parent), m_ui(std::make_unique<Ui::TSettingsFrm>()), m_context(context)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(632, 422);
    // The combo's entries follow keyNames' order, so a combo index and a list index agree;
    // FormCreate relies on this when it selects the stored key.
    m_ui->comboBox_hookkey->addItems(keyNames());
    // The quote program's settings are kept but not offered.
    m_ui->GroupBox1->hide();

    connect(m_ui->checkBox_keyenabled, &QCheckBox::clicked, this, &TSettingsFrm::checkBox_keyenabledClick);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TSettingsFrm::BitBtn1Click);
    connect(m_ui->button_ok, &QPushButton::clicked, this, &TSettingsFrm::button_okClick);
    connect(m_ui->button_return, &QPushButton::clicked, this, &TSettingsFrm::button_returnClick);
    FormCreate();
}

TSettingsFrm::~TSettingsFrm() = default;

QStringList TSettingsFrm::keyNames()
{
    // Gives 1 + 26 + 10 + 12 = 49 names: "Esc" is index 0, "A" is 1, "0" is 27 and "F1" is 37.
    QStringList names{u"Esc"_s};
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        names.append(QString(QChar(c)));
    }
    for (char16_t c = u'0'; c <= u'9'; ++c) {
        names.append(QString(QChar(c)));
    }
    for (int n = 1; n <= 12; ++n) {
        names.append(u"F"_s + QString::number(n));
    }
    return names;
}

void TSettingsFrm::FormCreate()
{
    const Option::SettingInfo &settings = m_context.settings;
    m_ui->textBox_exePath->setText(settings.exepath);
    m_ui->textBox_keyword->setText(settings.exekeyword);
    // A stored key that is not in the list gives indexOf -1, which leaves the combo with no
    // current item.
    m_ui->comboBox_hookkey->setCurrentIndex(keyNames().indexOf(settings.hook_keycode));

    // The first text that is no boolean leaves its box and the ones after it unticked.
    const std::pair<QCheckBox *, QString> boxes[] = {
        {m_ui->checkBox_keyenabled, settings.hook_key},
        {m_ui->checkBox_hookAlt, settings.hook_alt},
        {m_ui->checkBox_hookCtrl, settings.hook_ctrl},
        {m_ui->checkBox_startPOWERON, settings.start_powon},
    };
    // For example, with hook_key "True" and hook_alt "yes", the key box is ticked and the loop
    // then stops, so the Alt, Ctrl and autostart boxes are not set at all.
    for (const auto &[box, text] : boxes) {
        const std::optional<bool> value = parseBool(text);
        if (!value) {
            break;
        }
        box->setChecked(*value);
    }
    // Called directly so the enabled state of Alt, Ctrl, the key combo and its label matches the
    // loaded tick; the clicked signal comes only from user clicks.
    checkBox_keyenabledClick();
}

void TSettingsFrm::checkBox_keyenabledClick()
{
    const bool enabled = m_ui->checkBox_keyenabled->isChecked();
    m_ui->checkBox_hookAlt->setEnabled(enabled);
    m_ui->checkBox_hookCtrl->setEnabled(enabled);
    m_ui->comboBox_hookkey->setEnabled(enabled);
    m_ui->Label3->setEnabled(enabled);
}

void TSettingsFrm::BitBtn1Click()
{
    // The dialog opens at the current path. Cancelling returns an empty string, which leaves the
    // box as it was.
    const QString file =
        QFileDialog::getOpenFileName(this, QString(), m_ui->textBox_exePath->text(), u"应用程序 (*)"_s);
    if (!file.isEmpty()) {
        m_ui->textBox_exePath->setText(file);
    }
}

void TSettingsFrm::button_okClick()
{
    Option::SettingInfo &settings = m_context.settings;
    settings.exepath = m_ui->textBox_exePath->text();
    settings.exekeyword = m_ui->textBox_keyword->text();
    settings.hook_key = boolText(m_ui->checkBox_keyenabled->isChecked());
    settings.hook_alt = boolText(m_ui->checkBox_hookAlt->isChecked());
    settings.hook_ctrl = boolText(m_ui->checkBox_hookCtrl->isChecked());
    // Stores the combo's text rather than its index, which is what FormCreate looks up on the next
    // open.
    settings.hook_keycode = m_ui->comboBox_hookkey->currentText();
    settings.start_powon = boolText(m_ui->checkBox_startPOWERON->isChecked());
    // Also writes or removes the autostart entry and works out the boss key's code.
    settings.SaveSettings();
    accept();
}

void TSettingsFrm::button_returnClick()
{
    reject();
}
