#pragma once

#include "TfrmBase.h"

#include <QDate>

#include <functional>
#include <memory>

namespace Ui {
class TfrmGroupInfo;
}

/// The dialog "团队属性": the administered group's name and member count, and its contest period. It
/// reloads the login state's `adminGroup` when first shown; a save sends an edited copy and writes it back
/// only when the service accepted it, so a failed save keeps the dialog open and the login state as it was.
/// Without any group "保存" and "刷新" stay disabled.
class TfrmGroupInfo : public TfrmBase
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        SaveWork = 0,
        LoadWork = 1,
        RecountWork = 2,
    };

    TfrmGroupInfo(QWidget *owner, Option::AppContext &context);
    ~TfrmGroupInfo() override;

    /// Today's date for the period checks; the system date unless a test pins it.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void button_okClick();
    void BitBtn1Click();

protected:
    void firstShown() override;

private:
    void runStep(qint32 code, const QString &text);
    void load();
    void save();
    void recount();
    void showGroup();
    bool hasGroup() const;

    std::unique_ptr<Ui::TfrmGroupInfo> m_ui;
    /// The record a save sends; the login state takes it once the service accepted it.
    NS_service::GroupInfo m_edited;
};
