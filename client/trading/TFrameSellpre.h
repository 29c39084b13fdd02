#pragma once

#include "TFrameSellBase.h"

#include <memory>

class QLineEdit;

namespace Ui {
class TFrameSellpre;
}

/// "埋单卖出": places a pre-order to sell a held stock at a price the user chooses, inside the day's
/// price band; the service keeps it pending until the market reaches the price.
class TFrameSellpre : public TFrameSellBase
{
    Q_OBJECT

public:
    TFrameSellpre(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameSellpre() override;

    /// Leaving one of the six edit boxes: the price rules for the price box, the quantity rules for the
    /// quantity box; a valid entry moves on to the next step's control.
    void textBox_num1Exit(QLineEdit *sender, Qt::FocusReason reason);
    void textBox_num1KeyDown(QLineEdit *sender, int key);

protected:
    void orderStep() override;
    void quoteReady() override;

private:
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<Ui::TFrameSellpre> m_ui;
};
