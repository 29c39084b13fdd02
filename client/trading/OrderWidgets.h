#pragma once

#include <QString>

namespace NS_service {
struct STRUCTExV3;
}
namespace Option {
class OperatorInfo;
}

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;
class TFrameHangQingBase;

/// The controls of an order pane by their role. Every order pane names its controls alike, so the roles are
/// found by object name; a role the pane does not have stays null.
struct OrderWidgets
{
    /// ComboBox_accountName
    QComboBox *accountBox = nullptr;
    /// Label_ye: the account's cash.
    QLabel *cashLabel = nullptr;
    /// listView1: the holdings to choose from.
    QTreeWidget *list = nullptr;
    /// textBox_label
    QLineEdit *codeBox = nullptr;
    /// textBox_name
    QLineEdit *nameBox = nullptr;
    /// textBox_price: the market's price.
    QLineEdit *priceBox = nullptr;
    /// textBox_price1: the price a pre-order is placed at.
    QLineEdit *orderPriceBox = nullptr;
    /// textBox_num0: the largest quantity.
    QLineEdit *maximumBox = nullptr;
    /// textBox_num1
    QLineEdit *quantityBox = nullptr;
    /// button_ok
    QPushButton *okButton = nullptr;
    /// FrameHangQingBase1
    TFrameHangQingBase *quotePanel = nullptr;

    /// The roles among `pane`'s children (after setupUi).
    static OrderWidgets of(const QWidget *pane);
};

/// What an order operation is given: the stock of the held quote, the price and quantity as sent, and the
/// current account of the logged-in user.
struct OrderTicket
{
    QString label;
    QString name;
    QString price;
    QString quantity;
    QString account;
    QString user;
    /// "1" for a VIP account, else "0".
    QString vip;

    static OrderTicket of(const NS_service::STRUCTExV3 &quote, const Option::OperatorInfo &info, const QString &price,
                          qint32 quantity);
    /// The success text's start: "<name> <code>: 以<price>价格<verb><quantity>股，".
    QString summary(const QString &verb) const;
};
