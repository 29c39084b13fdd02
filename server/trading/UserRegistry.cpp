/*
 * Registration, login, password change and the account lists. create() validates name and
 * password, hashes outside the database, then checks the name against existing ones ignoring case
 * and calls insert() in the same write call; insert() adds the user row, an audit entry and one or
 * two accounts through openAccount(). verify() reads the stored hash in a read transaction and may
 * replace an outdated hash in a separate write afterwards; verifyThrottled() and changePassword()
 * both build on it. accounts() and account() share one column list and one row mapping.
 */
#include "UserRegistry.h"

#include "AuditLog.h"
#include "Formatting.h"
#include "HeaderPassword.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

// Raises the std::invalid_argument the header promises; toStdString() carries the Chinese message
// as UTF-8.
[[noreturn]] void refuse(const QString &reason)
{
    throw std::invalid_argument(reason.toStdString());
}

// Used by nameProblem() alongside isSpace(), so a name holds only assigned, visible characters;
// letters, digits, punctuation and symbols of any script pass.
bool unprintable(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return true;
    default:
        return false;
    }
}

// Shared head of the accounts() and account() queries; each appends its own WHERE clause, hence
// the trailing space. The group name appears only when group_pass is 2, otherwise as an empty
// string, and as NULL when group_pass is 2 but group_id matches no group.
const char *const accountColumns = "SELECT a.id, a.name, a.type, a.can_trade_group, "
                                   "CASE WHEN a.group_pass = 2 THEN g.name ELSE '' END "
                                   "FROM accounts a LEFT JOIN groups g ON g.id = a.group_id ";

// Reads the columns in accountColumns order; the id is narrowed to quint32, and a NULL group name
// becomes a null QString.
NS_service::AccountInfo accountInfo(const Statement &row)
{
    NS_service::AccountInfo info;
    info.accountID = quint32(row.int64(0));
    info.accountName = row.text(1);
    info.accountType = row.text(2);
    info.canJiaoYi_for_Group = row.int64(3) != 0;
    info.accountGroup = row.isNull(4) ? QString() : row.text(4);
    return info;
}

} // namespace

// Tests run in order and the first problem's message is returned, so "ab c" fails on the space
// before the GBK test. Length counts UTF-16 units, so a character outside the basic plane counts
// as two.
QString UserRegistry::nameProblem(const QString &name)
{
    if (name.isEmpty()) {
        return u"请输入用户名。"_s;
    }
    if (name.size() > MaxNameLength) {
        return u"用户名不能超过%1个字符。"_s.arg(MaxNameLength);
    }
    for (QChar c : name) {
        if (c.isSpace() || unprintable(c)) {
            return u"用户名不能包含空格或控制字符。"_s;
        }
    }
    // The client sends the name as GBK bytes inside its header password.
    if (NS_service::fromGbk(NS_service::toGbk(name)) != name) {
        return u"用户名含有不支持的字符。"_s;
    }
    return {};
}

QString UserRegistry::passwordProblem(const QString &password)
{
    if (password.isEmpty()) {
        return u"密码不能为空。"_s;
    }
    if (password.size() > MaxPasswordLength) {
        return u"密码不能超过%1个字符。"_s.arg(MaxPasswordLength);
    }
    return {};
}

// Exact, case-sensitive lookup, unlike the case-insensitive duplicate check in create().
std::optional<qint64> UserRegistry::userId(Transaction &tx, const QString &name)
{
    Statement user = tx.prepare("SELECT id FROM users WHERE name = ?");
    user.bindAll(name);
    return user.step() ? std::optional<qint64>(user.int64(0)) : std::nullopt;
}

qint64 UserRegistry::create(World &world, const QString &name, const QString &password, bool vip)
{
    // Both checks and the hashing happen first, so a refused name or password never opens a write
    // transaction.
    if (const QString problem = nameProblem(name); !problem.isEmpty()) {
        refuse(problem);
    }
    if (const QString problem = passwordProblem(password); !problem.isEmpty()) {
        refuse(problem);
    }
    // Hashing is slow on purpose: do it before taking the database.
    const QString hash = world.hasher.hash(password);
    return world.db.write([&](Transaction &tx) {
        // "Alice" and "alice" would be told apart only by the header bytes: one of them is enough.
        Statement taken = tx.prepare("SELECT COUNT(*) FROM users WHERE lower(name) = lower(?)");
        taken.bindAll(name);
        taken.step();
        // The count and the insert run inside the same write call, so the check and the new rows
        // belong to one transaction.
        if (taken.int64(0) > 0) {
            refuse(u"用户名“%1”已被注册。"_s.arg(name));
        }
        return insert(world, tx, name, hash, vip);
    });
}

qint64 UserRegistry::insert(World &world, Transaction &tx, const QString &name, const QString &hash, bool vip)
{
    // level becomes 1 for a member and 0 otherwise.
    tx.prepare("INSERT INTO users (name, password_hash, level, created) VALUES (?, ?, ?, ?)")
        .bindAll(name, hash, qint64(vip ? 1 : 0), Formatting::nowText(world))
        .run();
    // Read straight after the user insert, before the audit and account rows add inserts of their
    // own.
    const qint64 id = tx.lastInsertId();
    AuditLog::Change::newUser(world, tx, id).record(AuditLog::Actor::user(id), u"register"_s);
    // The free account is always opened first, so its id is lower than the VIP account's and
    // accounts() lists it first.
    openAccount(world, tx, id, u"免费账户"_s, u"普通账户"_s, world.config.freeCashFen);
    if (vip) {
        openAccount(world, tx, id, u"VIP账户"_s, u"VIP账户"_s, world.config.vipCashFen);
    }
    return id;
}

qint64 UserRegistry::openAccount(World &world, Transaction &tx, qint64 userId, const QString &name, const QString &type,
                                 qint64 cashFen)
{
    Statement last = tx.prepare("SELECT MAX(id) FROM accounts");
    last.step();
    // Worked cases: an empty table gives 10001, a largest id of 10005 gives 10006, and a largest
    // id of 42 still gives 10001.
    const qint64 id = last.isNull(0) ? FirstAccountId : std::max(FirstAccountId, last.int64(0) + 1);
    // The audit change is made before the insert and recorded after it, with the user as actor and
    // the name and type as detail.
    AuditLog::Change audit = AuditLog::Change::account(world, tx, id);
    tx.prepare("INSERT INTO accounts (id, user_id, name, type, cash, opening, opened) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bindAll(id, userId, name, type, cashFen, cashFen, Formatting::nowText(world))
        .run();
    audit.record(AuditLog::Actor::user(userId), u"open-account"_s, name + u' ' + type);
    return id;
}

std::optional<qint64> UserRegistry::verify(World &world, const QString &name, const QString &password)
{
    struct Stored
    {
        qint64 id = 0;
        QString hash;
    };
    const Stored stored = world.db.read([&](Transaction &tx) {
        Statement user = tx.prepare("SELECT id, password_hash FROM users WHERE name = ?");
        user.bindAll(name);
        return user.step() ? Stored{user.int64(0), user.text(1)} : Stored{};
    });
    // A default Stored (id 0) means the name matched no row.
    if (stored.id == 0) {
        // Spend the time a real check takes, so an unknown name cannot be told from a wrong password.
        static const QString decoy = world.hasher.hash(u"decoy password"_s);
        world.hasher.verify(decoy, password);
        return std::nullopt;
    }
    // An overlong password is refused before any hash check, by the same limit passwordProblem()
    // sets.
    if (password.size() > MaxPasswordLength || !world.hasher.verify(stored.hash, password)) {
        return std::nullopt;
    }
    if (world.hasher.needsRehash(stored.hash)) {
        // A hash of an earlier version's heavier parameters: replaced, so later checks cost what ours do. Only
        // if it is still the one checked (a password change in between wins).
        try {
            const QString hash = world.hasher.hash(password);
            world.db.write([&](Transaction &tx) {
                // The condition on the old hash makes this update change nothing when the hash was
                // replaced after it was read.
                tx.prepare("UPDATE users SET password_hash = ? WHERE id = ? AND password_hash = ?")
                    .bindAll(hash, stored.id, stored.hash)
                    .run();
            });
        } catch (const std::exception &) {
            // The old hash keeps working; the next login tries again.
        }
    }
    return stored.id;
}

std::optional<qint64> UserRegistry::verifyThrottled(World &world, const QString &name, const QString &password,
                                                    const QString &address)
{
    // Failures count under the trimmed name while verify() looks up the name as given, so " alice"
    // and "alice" share one failure count.
    const QString key = name.trimmed();
    if (world.loginThrottle->blocked(key, address)) {
        return std::nullopt;
    }
    const std::optional<qint64> id = verify(world, name, password);
    if (id) {
        world.loginThrottle->succeeded(key);
    } else {
        world.loginThrottle->failed(key, address);
    }
    return id;
}

void UserRegistry::changePassword(World &world, const QString &name, const QString &oldPassword,
                                  const QString &newPassword)
{
    // Checked without the throttle; an unknown user and a wrong old password get the same refusal.
    const std::optional<qint64> id = verify(world, name, oldPassword);
    if (!id) {
        refuse(u"用户名或原密码错误。"_s);
    }
    if (const QString problem = passwordProblem(newPassword); !problem.isEmpty()) {
        refuse(problem);
    }
    const QString hash = world.hasher.hash(newPassword);
    world.db.write([&](Transaction &tx) {
        tx.prepare("UPDATE users SET password_hash = ? WHERE id = ?").bindAll(hash, *id).run();
        AuditLog::Change::user(world, tx, *id).record(AuditLog::Actor::user(*id), u"password"_s);
    });
}

NS_service::ArrayOfAccountInfo UserRegistry::accounts(Transaction &tx, qint64 userId)
{
    // Built once per process; ordering by id gives opening order because openAccount() only ever
    // hands out ids above the current maximum.
    static const std::string sql = std::string(accountColumns) + "WHERE a.user_id = ? ORDER BY a.id";
    Statement rows = tx.prepare(sql.c_str());
    rows.bindAll(userId);
    NS_service::ArrayOfAccountInfo list;
    while (rows.step()) {
        list.append(accountInfo(rows));
    }
    return list;
}

std::optional<NS_service::AccountInfo> UserRegistry::account(Transaction &tx, qint64 accountId)
{
    static const std::string sql = std::string(accountColumns) + "WHERE a.id = ?";
    Statement row = tx.prepare(sql.c_str());
    row.bindAll(accountId);
    if (!row.step()) {
        return std::nullopt;
    }
    return accountInfo(row);
}

} // namespace sim
