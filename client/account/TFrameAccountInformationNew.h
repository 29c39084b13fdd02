#pragma once

#include "TFrameAccountPane.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace Ui {
class TFrameAccountInformationNew;
}

class QNetworkAccessManager;
class QNetworkReply;

/// The account summary pane "帐户信息": the figures of one of the user's accounts as a grid of captions and
/// values, with the service's small clock page in the top row. Read only. Work code 1: load the detail.
class TFrameAccountInformationNew : public TFrameAccountPane
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        DetailWork = 1,
    };

    /// Where the small page in the top row comes from, on the service's web site.
    static QString clockPagePath();

    TFrameAccountInformationNew(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameAccountInformationNew() override;

    const std::optional<NS_service::AccountInfoDetail> &detail() const { return m_detail; }

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void ComboBox_accountNameCloseUp() override;
    void Label50Click();
    void Label51Click();

private:
    void load();
    void showPage(QNetworkReply *reply);

    std::unique_ptr<Ui::TFrameAccountInformationNew> m_ui;
    /// Each value label and the caption of the figure it shows.
    QList<QPair<QLabel *, QString>> m_values;
    std::optional<NS_service::AccountInfoDetail> m_detail;
    QNetworkAccessManager *m_network = nullptr;
};
