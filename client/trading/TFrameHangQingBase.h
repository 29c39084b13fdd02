#pragma once

#include "ServiceRecords.h"

#include <QFrame>

#include <memory>
#include <optional>

class QLabel;

namespace Ui {
class TFrameHangQingBase;
}

/// The quote panel of the order panes: one quote as a five-level order book with the day's summary.
/// It holds nothing but its labels; the quote shown belongs to the pane that embeds it.
class TFrameHangQingBase : public QFrame
{
    Q_OBJECT

public:
    explicit TFrameHangQingBase(QWidget *parent = nullptr);
    ~TFrameHangQingBase() override;

    /// Shows `quote`, or clears the panel when there is none, when it has no time or when it cannot be
    /// shown whole (a side with fewer than five levels, a level or the previous close that is no number).
    void ShowQuote(const std::optional<NS_service::STRUCTExV3> &quote);
    void ShowQuote(const NS_service::STRUCTExV3 *quote);

    /// Every value label "-", the level prices black.
    void clear();

    /// The colour of a level price against the previous close: red above, green (0,128,0) below, black equal.
    static QColor levelColour(double lastClose, double price);

private:
    QLabel *label(const QString &name) const;

    std::unique_ptr<Ui::TFrameHangQingBase> m_ui;
};
