#pragma once

#include "AppContext.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TSettingsFrm;
}

/// The "系统设置" window: the boss key (on or off, its key, whether Alt and Ctrl are needed), starting with
/// the desktop session, and the quote program's settings. "确定保存" writes them to gp.ini and accepts (a
/// failed write is told through SettingInfo::saveFailed, the choices still apply to this run);
/// "取消" closes without saving. Switching the boss key on or off takes effect at the next start.
class TSettingsFrm : public QDialog
{
    Q_OBJECT

public:
    TSettingsFrm(QWidget *parent, Option::AppContext &context);
    ~TSettingsFrm() override;

    /// The keys the boss key can be: "Esc", "A".."Z", "0".."9", "F1".."F12".
    static QStringList keyNames();

    void checkBox_keyenabledClick();
    void BitBtn1Click();
    void button_okClick();
    void button_returnClick();

private:
    void FormCreate();

    std::unique_ptr<Ui::TSettingsFrm> m_ui;
    Option::AppContext &m_context;
};
