// Log-in, membership, the account lists and the account figures.
#include "Access.h"
#include "AccountFigures.h"
#include "SimService.h"
#include "UserRegistry.h"

using namespace Qt::StringLiterals;

namespace sim {

namespace {

// What logIn hands to the three login operations; each one copies the parts that its reply type
// has.
struct LoginOutcome
{
    // 0 for success, 2 for an empty name or password, 1 for refused credentials, 3 for a user with
    // no trading accounts.
    qint32 errCode = 0;
    QString information;
    NS_service::ArrayOfAccountInfo accounts;
    qint32 level = 0;
    qint32 contest = 0;
    QString contestTitle;
};

/// One answer for a wrong password, an unknown name and a throttled attempt alike, so the answer never tells
/// which. A login that succeeds opens the user's session from the caller's address.
LoginOutcome logIn(World &world, const QString &name, const QString &password, const QString &address)
{
    LoginOutcome outcome;
    // Only the name is trimmed here; a password made of spaces is not empty and goes on to
    // verification.
    if (name.trimmed().isEmpty() || password.isEmpty()) {
        outcome.errCode = 2;
        outcome.information = u"用户名和密码不能为空。"_s;
        return outcome;
    }
    const std::optional<qint64> id = UserRegistry::verifyThrottled(world, name, password, address);
    if (!id) {
        outcome.errCode = 1;
        outcome.information = u"用户名或密码错误。"_s;
        return outcome;
    }
    // If the user row is missing, level and contest stay 0, but the accounts are still read.
    world.db.read([&](Transaction &tx) {
        Statement user = tx.prepare("SELECT level, contest, contest_title FROM users WHERE id = ?");
        user.bindAll(*id);
        if (user.step()) {
            outcome.level = qint32(user.int64(0));
            // Any non-zero contest value is reported as 1.
            outcome.contest = user.int64(1) != 0 ? 1 : 0;
            outcome.contestTitle = user.text(2);
        }
        outcome.accounts = UserRegistry::accounts(tx, *id);
    });
    // The session opens only after this check, so a user without accounts gets no session even
    // with the right password.
    if (outcome.accounts.isEmpty()) {
        outcome.errCode = 3;
        outcome.information = u"该用户没有交易账户。"_s;
        return outcome;
    }
    world.sessions->open(*id, address);
    outcome.information = u"登录成功。"_s;
    return outcome;
}

} // namespace

NS_service::ResultType<NS_service::ArrayOfAccountInfo> SimService::checkLogin(const NS_service::String &userName,
                                                                              const NS_service::String &userPassword)
{
    const LoginOutcome outcome = logIn(m_world, userName, userPassword, m_caller.address);
    // On failure this operation returns an empty list, which is the only failure signal its reply
    // type can carry.
    return outcome.errCode == 0 ? outcome.accounts : NS_service::ArrayOfAccountInfo();
}

NS_service::ResultType<NS_service::LoginInfo> SimService::checkLoginNew(const NS_service::String &userName,
                                                                        const NS_service::String &userPassword)
{
    const LoginOutcome outcome = logIn(m_world, userName, userPassword, m_caller.address);
    NS_service::LoginInfo info;
    info.errCode = outcome.errCode;
    info.information = outcome.information;
    // The accounts and the level are filled only on success; a failure carries just the code and
    // the message.
    if (outcome.errCode == 0) {
        info.acountList = outcome.accounts;
        info.huiyuan_dengji = outcome.level;
    }
    return info;
}

NS_service::ResultType<NS_service::LoginInfo201003>
SimService::checkLoginNew201003(const NS_service::String &userName, const NS_service::String &userPassword)
{
    const LoginOutcome outcome = logIn(m_world, userName, userPassword, m_caller.address);
    NS_service::LoginInfo201003 info;
    info.errCode = outcome.errCode;
    info.information = outcome.information;
    if (outcome.errCode == 0) {
        info.acountList = outcome.accounts;
        info.huiyuan_dengji = outcome.level;
        info.dasai = outcome.contest;
        info.dasai_info = outcome.contestTitle;
    }
    return info;
}

NS_service::ResultType<NS_service::String> SimService::getHuiYuanDengJi20090606(const NS_service::String &userName)
{
    // Looks the user up by trimmed name and checks no ownership; an unknown name is refused
    // through Access::refuse with at most 40 characters of the name.
    return m_world.db.read([&](Transaction &tx) {
        Statement user = tx.prepare("SELECT level FROM users WHERE name = ?");
        user.bindAll(userName.trimmed());
        if (!user.step()) {
            Access::refuse(u"没有这个用户：%1"_s.arg(userName.left(40)));
        }
        return QString::number(user.int64(0));
    });
}

NS_service::ResultType<NS_service::AccountInfo> SimService::getAccountInfoByID(const NS_service::String &ID)
{
    Access::requireLogin(m_caller);
    const qint64 id = Access::id(ID, u"账户编号"_s);
    return m_world.db.read([&](Transaction &tx) { return UserRegistry::account(tx, id); });
}

NS_service::ResultType<NS_service::ArrayOfAccountInfo>
SimService::getAccountInfoList(const NS_service::String &userName)
{
    Access::requireLogin(m_caller);
    return m_world.db.read([&](Transaction &tx) {
        // An unknown name yields an empty list rather than a refusal.
        const std::optional<qint64> user = UserRegistry::userId(tx, userName.trimmed());
        return user ? UserRegistry::accounts(tx, *user) : NS_service::ArrayOfAccountInfo();
    });
}

NS_service::ResultType<NS_service::AccountInfoDetail> SimService::Accountquery_detail(const NS_service::String &id)
{
    Access::requireLogin(m_caller);
    const qint64 accountId = Access::id(id, u"账户编号"_s);
    return m_world.db.read([&](Transaction &tx) { return AccountFigures(m_world, tx).detail(accountId); });
}

NS_service::ResultType<NS_service::HeartInfo> SimService::SendHeart200907(const NS_service::String &username)
{
    // Reaching here took an open session, and the call has kept it open.
    Q_UNUSED(username);
    NS_service::HeartInfo info;
    info.ClientSendHeart = u"5"_s;
    // The reply is "1" when the session settings allow a single login, else "0".
    info.OnlyOneLoginCheck = m_world.sessions->settings().singleLogin ? u"1"_s : u"0"_s;
    return info;
}

NS_service::ResultType<NS_service::None> SimService::ClearHeart200907(const NS_service::String &userName)
{
    // A client ends its own session only.
    Access::requireSelf(m_caller, userName);
    // Closes only the session of the caller's own user from the caller's address.
    m_world.sessions->close(m_caller.userId, m_caller.address);
}

} // namespace sim
