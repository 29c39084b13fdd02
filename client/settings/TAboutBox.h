#pragma once

#include "AppContext.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutBox;
}

/// The "关于明沼" box: the product picture, the version line (or a contest login's title), the maker's and
/// the service's lines, and the brand's web site, opened by a click on the picture or the address.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    TAboutBox(QWidget *parent, Option::AppContext &context);
    ~TAboutBox() override;

    void ProgramIconClick();
    void BitBtn1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TAboutBox> m_ui;
    Option::AppContext &m_context;
};
