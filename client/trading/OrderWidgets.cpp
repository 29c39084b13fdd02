/*
 * Finds an order pane's controls by object name and builds the strings an order call is given.
 * OrderWidgets::of searches the pane's descendants with findChild, so it finds only what setupUi
 * has already created. OrderTicket::of turns the held quote and the current account into service
 * arguments. summary composes the start of the success text from them.
 */
#include "OrderWidgets.h"

#include "OperatorInfo.h"
#include "TFrameBase.h"
#include "TFrameHangQingBase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

OrderWidgets OrderWidgets::of(const QWidget *pane)
{
    OrderWidgets found;
    found.accountBox = pane->findChild<QComboBox *>(u"ComboBox_accountName"_s);
    found.cashLabel = pane->findChild<QLabel *>(u"Label_ye"_s);
    found.list = pane->findChild<QTreeWidget *>(u"listView1"_s);
    found.codeBox = pane->findChild<QLineEdit *>(u"textBox_label"_s);
    found.nameBox = pane->findChild<QLineEdit *>(u"textBox_name"_s);
    found.priceBox = pane->findChild<QLineEdit *>(u"textBox_price"_s);
    found.orderPriceBox = pane->findChild<QLineEdit *>(u"textBox_price1"_s);
    found.maximumBox = pane->findChild<QLineEdit *>(u"textBox_num0"_s);
    found.quantityBox = pane->findChild<QLineEdit *>(u"textBox_num1"_s);
    found.okButton = pane->findChild<QPushButton *>(u"button_ok"_s);
    found.quotePanel = pane->findChild<TFrameHangQingBase *>(u"FrameHangQingBase1"_s);
    return found;
}

OrderTicket OrderTicket::of(const NS_service::STRUCTExV3 &quote, const Option::OperatorInfo &info, const QString &price,
                            qint32 quantity)
{
    OrderTicket ticket;
    ticket.label = quote.m_szLabel.value_or(QString());
    ticket.name = quote.m_szName.value_or(QString());
    ticket.price = price;
    ticket.quantity = QString::number(quantity);
    // The account id and the quantity go out as decimal text; for example, quantity 300 becomes
    // "300".
    ticket.account = QString::number(info.currentAccount.accountID);
    ticket.user = info.loginName;
    // A missing account type is tested as an empty string.
    ticket.vip = TFrameBase::IsVipAccount(info.currentAccount.accountType.value_or(QString())) ? u"1"_s : u"0"_s;
    return ticket;
}

QString OrderTicket::summary(const QString &verb) const
{
    // For example, name N, label L, price "10.50", verb V and quantity "300" give "N L:
    // 以10.50价格V300股，".
    return name + u" "_s + label + u": 以"_s + price + u"价格"_s + verb + quantity + u"股，"_s;
}
