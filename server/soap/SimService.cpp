#include "SimService.h"

#include "KnownUsers.h"
#include "ServiceErrors.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

/// The user the header password names, or nullopt when it names nobody.
std::optional<Caller> namedUser(World &world, const QString &password)
{
    // Today's reading of the password comes first: the same password can spell another name with
    // yesterday's or tomorrow's date ("bench001" today is "bench000" yesterday).
    for (const QString &name : Caller::candidateNames(password, QDate::currentDate())) {
        std::optional<qint64> id = world.knownUsers->find(name);
        if (!id) {
            id = world.db.read([&](Transaction &tx) -> std::optional<qint64> {
                Statement user = tx.prepare("SELECT id FROM users WHERE name = ?");
                user.bindAll(name);
                return user.step() ? std::optional<qint64>(user.int64(0)) : std::nullopt;
            });
            if (id) {
                world.knownUsers->remember(name, *id);
            }
        }
        if (id) {
            return Caller{*id, name, QString()};
        }
    }
    return std::nullopt;
}

} // namespace

bool SimService::isOpen(std::string_view operation)
{
    static constexpr std::array<std::string_view, 34> open = {
        "GetFileData",
        "GetLoginLogoPictureData",
        "GetLoginLogoPictureName",
        "HelloWorld",
        "PopNews_query",
        "URL_GroupMainPage",
        "URL_InvitPage",
        "URL_MainPage",
        "URL_ModifiedPassPage",
        "URL_ZhuangGuMiMaPage",
        "URL_change",
        "URL_chatLoginUrl",
        "URL_chongzhi",
        "URL_getLogin",
        "checkLogin",
        "checkLoginNew",
        "checkLoginNew201003",
        "checkUpgrade4BCB20090826",
        "checkUpgrade4BCB20090826_zy",
        "getGongGao",
        "getHangQingDB_NewerChengJiaoJG",
        "getHangQing_CurJG",
        "getHangQing_s",
        "getHangQing_v3",
        "getJiaoYiShiJianControlInfo",
        "getJiaoYiShiJianInfo",
        "getJiaoYiShiJianInfo_GaoShou20090502",
        "getServerList",
        "get_pluginInfo_zy",
        "get_pluginList_zy",
        "hz_to_zm",
        "iPhone_getHangQing_s",
        "iPhone_helloWorld",
        "to_v3",
    };
    static_assert(std::ranges::is_sorted(open));
    return std::ranges::binary_search(open, operation);
}

std::unique_ptr<NS_service::ServiceSoap> SimService::forHeader(World &world, const NS_service::MyHeader &header,
                                                               const QString &address, std::string_view operation)
{
    const QString password = header.Password.value_or(QString()).trimmed();
    const bool open = isOpen(operation);
    // Calls before login (quotes, the server list) never touch the database.
    if (password.isEmpty()) {
        if (!open) {
            throw NS_service::ServiceFault(u"请先登录。"_s, u"soap:Sender"_s);
        }
        return std::make_unique<SimService>(world, Caller{0, QString(), address});
    }
    std::optional<Caller> caller = namedUser(world, password);
    if (!caller) {
        throw NS_service::ServiceFault(u"header password names no known user"_s, u"soap:Sender"_s);
    }
    if (open) {
        // Open operations act for nobody.
        return std::make_unique<SimService>(world, Caller{0, QString(), address});
    }
    // The header password proves nothing (anyone can make it from a name): the login from this address does.
    if (!world.sessions->touch(caller->userId, address)) {
        throw NS_service::ServiceFault(u"请重新登录。"_s, u"soap:Sender"_s);
    }
    caller->address = address;
    return std::make_unique<SimService>(world, std::move(*caller));
}

} // namespace sim
