#pragma once

#include "TFrameSellBase.h"

#include <memory>

namespace Ui {
class TFrameSell;
}

/// "实时卖出": sells a held stock at once, at the best bid. The user picks a holding from the list of the
/// account's sellable holdings, sees its quote and sells any quantity up to the sellable one.
class TFrameSell : public TFrameSellBase
{
    Q_OBJECT

public:
    TFrameSell(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameSell() override;

protected:
    void orderStep() override;
    void quoteReady() override;
    void orderFailed() override;

private:
    std::unique_ptr<Ui::TFrameSell> m_ui;
};
