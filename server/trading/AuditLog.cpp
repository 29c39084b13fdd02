/*
 * Keeps an audit trail of money and count figures per account or user. A Change reads the
 * subject's figures into a sorted path-to-value map when made; each record call reads them again,
 * stores only the paths whose values differ as before/after JSON, then adopts the new figures as
 * its baseline, so several records in one transaction each log their own step. Zero figures are
 * never kept in these maps, so a figure that disappears shows as going to zero. trail prints one
 * subject's rows for a terminal, and check replays the whole log per subject against the chain of
 * rows and against the live tables.
 */
#include "AuditLog.h"

#include "Caller.h"
#include "Formatting.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <set>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

/// Counts are shown as they are, everything else is money or a price in fen.
QString valueText(const QString &path, qint64 value)
{
    // Only the last path segment decides, so "holdings/X/quantity" prints as a plain number while
    // "holdings/X/cost" goes through fenText.
    static const QStringList counts = {u"quantity"_s, u"points"_s, u"level"_s, u"teacher"_s};
    return counts.contains(path.section(u'/', -1)) ? QString::number(value) : Formatting::fenText(value);
}

/// Stored text as a terminal may show it: control characters (a name or an address with a line break in it
/// could forge a row) become \uXXXX.
QString printable(QString text)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar::Category category = text[i].category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            text.replace(i, 1, u"\\u"_s + QString::number(text[i].unicode(), 16).rightJustified(4, u'0'));
        }
    }
    return text;
}

qint64 valueOf(const AuditLog::Figures &figures, const QString &path)
{
    const auto found = figures.find(path);
    // An absent path reads as 0, matching the rule that zeros are never stored.
    return found == figures.end() ? 0 : found->second;
}

/// Adds a figure read from the tables; they are read in key order, so each lands at the end.
void add(AuditLog::Figures &figures, const QString &path, qint64 value)
{
    // Skipping zeros means two readings differ only where a real value changed, not where one side
    // happens to hold an explicit zero.
    if (value != 0) {
        figures.emplace_hint(figures.end(), path, value);
    }
}

void put(AuditLog::Figures &figures, const QString &path, qint64 value)
{
    // Erasing instead of storing 0 keeps maps built by replay in the same no-zero form as maps
    // read from the tables.
    if (value == 0) {
        figures.erase(path);
    } else {
        figures[path] = value;
    }
}

// The union of both key sets, in key order, so a path present on only one side is still compared
// against 0.
std::set<QString> pathsOf(const AuditLog::Figures &a, const AuditLog::Figures &b)
{
    std::set<QString> paths;
    for (const auto &[path, value] : a) {
        paths.insert(path);
    }
    for (const auto &[path, value] : b) {
        paths.insert(path);
    }
    return paths;
}

// Nested objects become slash-joined paths, e.g. {"holdings":{"X":{"cost":1200}}} gives
// "holdings/X/cost" = 1200; returns false at the first leaf that is not a whole number.
bool flatten(const QJsonObject &object, const QString &prefix, AuditLog::Figures &figures)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString path = prefix.isEmpty() ? it.key() : prefix + u'/' + it.key();
        if (it->isObject()) {
            if (!flatten(it->toObject(), path, figures)) {
                return false;
            }
            continue;
        }
        // Whole numbers only: a figure in fen never has a fraction.
        const QVariant number = it->toVariant();
        // Strings, booleans, arrays, null and fractional numbers all fail here, which makes the
        // whole document unreadable rather than partly read.
        if (!it->isDouble() || (number.typeId() != QMetaType::LongLong && number.typeId() != QMetaType::Int)) {
            return false;
        }
        put(figures, path, it->toInteger());
    }
    return true;
}

// Recursively builds the nested object for one path; the child is copied out, filled and written
// back because QJsonObject::value returns a copy.
void insertPath(QJsonObject &object, QStringList parts, qint64 value)
{
    const QString key = parts.takeFirst();
    if (parts.isEmpty()) {
        object.insert(key, value);
        return;
    }
    QJsonObject child = object.value(key).toObject();
    insertPath(child, parts, value);
    object.insert(key, child);
}

// Key for one audited subject in check's maps.
struct Subject
{
    qint64 accountId = 0; ///< 0: the user's own figures
    qint64 userId = 0;

    bool operator<(const Subject &other) const
    {
        // For an account the user id is ignored, so rows logged with no owner yet and rows logged
        // with one still chain as the same account; a user subject has accountId 0 and is ordered
        // by userId.
        return std::pair(accountId, accountId ? 0 : userId) <
               std::pair(other.accountId, other.accountId ? 0 : other.userId);
    }
    QString text() const { return accountId ? u"account %1"_s.arg(accountId) : u"user %1"_s.arg(userId); }
};

} // namespace

AuditLog::Actor AuditLog::Actor::of(const Caller &caller)
{
    return {caller.userId, caller.name, caller.address};
}

AuditLog::Actor AuditLog::Actor::user(qint64 userId, const QString &address)
{
    return {userId, QString(), address};
}

// Market and system actors have user id 0, so record stores a NULL actor_id and keeps the fixed
// name.
AuditLog::Actor AuditLog::Actor::market()
{
    return {0, u"market"_s, QString()};
}

AuditLog::Actor AuditLog::Actor::system()
{
    return {0, u"system"_s, QString()};
}

// The figures are read during construction, so a Change must be made before the transaction alters
// anything it is to log.
AuditLog::Change::Change(World &world, Transaction &tx, qint64 accountId, qint64 userId)
    : m_world(world), m_tx(tx), m_accountId(accountId), m_userId(userId), m_before(read())
{}

AuditLog::Change AuditLog::Change::account(World &world, Transaction &tx, qint64 accountId)
{
    return Change(world, tx, accountId, 0);
}

AuditLog::Change AuditLog::Change::user(World &world, Transaction &tx, qint64 userId)
{
    return Change(world, tx, 0, userId);
}

// Clearing the baseline makes the first record log every nonzero figure as arriving from zero,
// which is where check's replay of a subject starts.
AuditLog::Change AuditLog::Change::newUser(World &world, Transaction &tx, qint64 userId)
{
    Change change(world, tx, 0, userId);
    change.m_before.clear();
    return change;
}

AuditLog::Figures AuditLog::Change::read()
{
    // An account id of 0 means the change is about the user's own figures.
    if (m_accountId == 0) {
        return userFigures(m_tx, m_userId);
    }
    if (m_userId == 0) {
        // The owner, for the row; an account opened by this change has none until then.
        Statement owner = m_tx.prepare("SELECT user_id FROM accounts WHERE id = ?");
        owner.bindAll(m_accountId);
        // If the account row does not exist yet the owner stays 0 and is looked up again on the
        // next read, so a record made after the account is inserted picks it up.
        m_userId = owner.step() ? owner.int64(0) : 0;
    }
    return accountFigures(m_tx, m_accountId);
}

void AuditLog::Change::record(const Actor &actor, const QString &action, const QString &detail)
{
    Figures after = read();
    Figures changedBefore;
    Figures changedAfter;
    // Both are sorted: one walk through them side by side finds what differs.
    auto was = m_before.begin();
    auto is = after.begin();
    // Merge of the two sorted maps: e.g. before {cash:1000, frozen:200} and after {cash:800,
    // holdings/X/quantity:100} give changedBefore {cash:1000, frozen:200} and changedAfter
    // {cash:800, holdings/X/quantity:100}; frozen appearing only before means it fell to zero.
    while (was != m_before.end() || is != after.end()) {
        if (is == after.end() || (was != m_before.end() && was->first < is->first)) {
            changedBefore.insert(changedBefore.end(), *was++);
        } else if (was == m_before.end() || is->first < was->first) {
            changedAfter.insert(changedAfter.end(), *is++);
        } else {
            if (was->second != is->second) {
                changedBefore.insert(changedBefore.end(), *was);
                changedAfter.insert(changedAfter.end(), *is);
            }
            ++was;
            ++is;
        }
    }
    QString name = actor.name;
    // An actor given only by id is named from the users table, falling back to "user N" when that
    // row no longer exists.
    if (name.isEmpty() && actor.userId != 0) {
        Statement user = m_tx.prepare("SELECT name FROM users WHERE id = ?");
        user.bindAll(actor.userId);
        name = user.step() ? user.text(0) : u"user %1"_s.arg(actor.userId);
    }
    // Zero ids are stored as NULL, and the time comes from the world's clock rather than the wall
    // clock.
    m_tx.prepare("INSERT INTO audit (time, actor_id, actor, address, action, detail, account_id, user_id, before, "
                 "after) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(Formatting::nowText(m_world), actor.userId ? std::optional<qint64>(actor.userId) : std::nullopt, name,
                 actor.address, action, detail, m_accountId ? std::optional<qint64>(m_accountId) : std::nullopt,
                 m_userId ? std::optional<qint64>(m_userId) : std::nullopt, toJson(changedBefore), toJson(changedAfter))
        .run();
    // Later records in this Change compare against what this one saw, so each row holds only its
    // own step.
    m_before = std::move(after);
}

AuditLog::Figures AuditLog::accountFigures(Transaction &tx, qint64 accountId)
{
    Figures figures;
    Statement account = tx.prepare("SELECT cash, frozen FROM accounts WHERE id = ?");
    account.bindAll(accountId);
    // A missing account yields empty figures, which reads as every figure being zero.
    if (!account.step()) {
        return figures;
    }
    // Every figure is read in the order of its key, so adding it costs no search.
    add(figures, u"cash"_s, account.int64(0));
    add(figures, u"frozen"_s, account.int64(1));
    Statement holdings = tx.prepare("SELECT code, cost, frozen, quantity, stop_loss, stop_profit FROM holdings "
                                    "WHERE account_id = ? ORDER BY code");
    holdings.bindAll(accountId);
    while (holdings.step()) {
        const QString base = u"holdings/"_s + holdings.text(0) + u'/';
        add(figures, base + u"cost"_s, holdings.int64(1));
        add(figures, base + u"frozen"_s, holdings.int64(2));
        add(figures, base + u"quantity"_s, holdings.int64(3));
        add(figures, base + u"stop_loss"_s, holdings.int64(4));
        add(figures, base + u"stop_profit"_s, holdings.int64(5));
    }
    Statement orders = tx.prepare("SELECT id, frozen, price, quantity FROM orders "
                                  "WHERE account_id = ? AND status = 'waiting' ORDER BY CAST(id AS TEXT)");
    orders.bindAll(accountId);
    while (orders.step()) {
        const QString base = u"orders/%1/"_s.arg(orders.int64(0));
        add(figures, base + u"frozen"_s, orders.int64(1));
        add(figures, base + u"price"_s, orders.int64(2));
        add(figures, base + u"quantity"_s, orders.int64(3));
    }
    Statement shorts = tx.prepare("SELECT id, frozen, proceeds, quantity FROM shorts "
                                  "WHERE account_id = ? AND status = 'open' ORDER BY CAST(id AS TEXT)");
    shorts.bindAll(accountId);
    while (shorts.step()) {
        const QString base = u"shorts/%1/"_s.arg(shorts.int64(0));
        add(figures, base + u"frozen"_s, shorts.int64(1));
        add(figures, base + u"proceeds"_s, shorts.int64(2));
        add(figures, base + u"quantity"_s, shorts.int64(3));
    }
    return figures;
}

AuditLog::Figures AuditLog::userFigures(Transaction &tx, qint64 userId)
{
    Figures figures;
    Statement user = tx.prepare("SELECT points, level, is_teacher FROM users WHERE id = ?");
    user.bindAll(userId);
    if (user.step()) {
        // Read as level, points, teacher rather than in column order, because that is the
        // alphabetical order of the keys.
        add(figures, u"level"_s, user.int64(1));
        add(figures, u"points"_s, user.int64(0));
        add(figures, u"teacher"_s, user.int64(2));
    }
    return figures;
}

QString AuditLog::toJson(const Figures &figures)
{
    QJsonObject object;
    for (const auto &[path, value] : figures) {
        insertPath(object, path.split(u'/'), value);
    }
    // An empty map gives "{}", which fromJson reads back as an empty map.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<AuditLog::Figures> AuditLog::fromJson(const QString &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    Figures figures;
    if (!document.isObject() || !flatten(document.object(), QString(), figures)) {
        return std::nullopt;
    }
    return figures;
}

QStringList AuditLog::trail(Transaction &tx, const QString &accountOrUser)
{
    bool isNumber = false;
    // Input that parses as a whole number, after trimming, is taken as an account id; anything
    // else is looked up as a user name.
    const qint64 accountId = accountOrUser.trimmed().toLongLong(&isNumber);
    Statement rows = isNumber ? tx.prepare("SELECT id, time, actor, address, action, detail, account_id, user_id, "
                                           "before, after FROM audit WHERE account_id = ? ORDER BY id")
                              : tx.prepare("SELECT id, time, actor, address, action, detail, account_id, user_id, "
                                           "before, after FROM audit "
                                           "WHERE user_id = (SELECT id FROM users WHERE name = ?) ORDER BY id");
    if (isNumber) {
        rows.bindAll(accountId);
    } else {
        rows.bindAll(accountOrUser.trimmed());
    }
    QStringList lines;
    while (rows.step()) {
        const QDateTime time = Formatting::fromStored(rows.text(1));
        const QString address = rows.text(3);
        const Subject subject{rows.isNull(6) ? 0 : rows.int64(6), rows.isNull(7) ? 0 : rows.int64(7)};
        QString line =
            u"#%1 %2 %3%4 %5 %6"_s.arg(rows.int64(0))
                .arg(time.isValid() ? Formatting::chinaTime(time) : printable(rows.text(1)), printable(rows.text(2)),
                     address.isEmpty() ? QString() : u" from "_s + printable(address), subject.text(),
                     printable(rows.text(4)));
        if (!rows.text(5).isEmpty()) {
            line += u": "_s + printable(rows.text(5));
        }
        const std::optional<Figures> before = fromJson(rows.text(8));
        const std::optional<Figures> after = fromJson(rows.text(9));
        // A row with unparsable figures is still listed, so the trail shows every row id.
        if (!before || !after) {
            lines.append(line + u"\n    (unreadable figures)"_s);
            continue;
        }
        // One indented line per changed path, with a side that lacks the path shown as 0.
        for (const QString &path : pathsOf(*before, *after)) {
            line += u"\n    %1 %2 -> %3"_s.arg(path, valueText(path, valueOf(*before, path)),
                                               valueText(path, valueOf(*after, path)));
        }
        lines.append(line);
    }
    return lines;
}

QStringList AuditLog::check(Transaction &tx)
{
    QStringList differences;
    // `replayed` adds up every change from zero; `chained` is what each subject's last row left, so a row
    // whose "before" is not that shows a change the log missed, at the place it happened.
    std::map<Subject, Figures> replayed;
    std::map<Subject, Figures> chained;
    Statement rows = tx.prepare("SELECT id, account_id, user_id, before, after FROM audit ORDER BY id");
    while (rows.step()) {
        const Subject subject{rows.isNull(1) ? 0 : rows.int64(1), rows.isNull(2) ? 0 : rows.int64(2)};
        const std::optional<Figures> before = fromJson(rows.text(3));
        const std::optional<Figures> after = fromJson(rows.text(4));
        if (!before || !after) {
            differences.append(u"audit row %1 (%2): unreadable figures"_s.arg(rows.int64(0)).arg(subject.text()));
            continue;
        }
        Figures &sum = replayed[subject];
        // chained holds, per path, the value the subject's previous rows left; a path a row does
        // not mention keeps that value, since record stores only changed paths.
        Figures &last = chained[subject];
        for (const QString &path : pathsOf(*before, *after)) {
            const qint64 was = valueOf(*before, path);
            const qint64 is = valueOf(*after, path);
            // E.g. a row saying cash was 1000 after earlier rows left 900 is reported at that row
            // as a change the log did not capture.
            if (valueOf(last, path) != was) {
                differences.append(
                    u"audit row %1 (%2): %3 was %4 before it, the rows before it leave %5"_s.arg(rows.int64(0))
                        .arg(subject.text(), path, valueText(path, was), valueText(path, valueOf(last, path))));
            }
            put(last, path, is);
            // sum gains after minus before for each path, so over a complete chain it equals the
            // last after value.
            put(sum, path, valueOf(sum, path) + is - was);
        }
    }

    auto compare = [&](const Subject &subject, const Figures &stored) {
        // operator[] creates an empty sum for a subject never logged, so each nonzero figure of
        // such an account or user is reported.
        const Figures &sum = replayed[subject];
        for (const QString &path : pathsOf(stored, sum)) {
            if (valueOf(stored, path) != valueOf(sum, path)) {
                differences.append(u"%1: %2 is %3, the audit log makes it %4"_s.arg(
                    subject.text(), path, valueText(path, valueOf(stored, path)), valueText(path, valueOf(sum, path))));
            }
        }
        // Erasing marks the subject as matched; whatever remains afterwards was logged but is no
        // longer in the tables.
        replayed.erase(subject);
    };
    // All ids are collected before accountFigures runs its own statements, so two queries are
    // never stepped at the same time.
    std::vector<std::pair<qint64, qint64>> accounts;
    Statement allAccounts = tx.prepare("SELECT id, user_id FROM accounts ORDER BY id");
    while (allAccounts.step()) {
        accounts.emplace_back(allAccounts.int64(0), allAccounts.int64(1));
    }
    for (const auto &[account, owner] : accounts) {
        compare(Subject{account, owner}, accountFigures(tx, account));
    }
    std::vector<qint64> users;
    Statement allUsers = tx.prepare("SELECT id FROM users ORDER BY id");
    while (allUsers.step()) {
        users.push_back(allUsers.int64(0));
    }
    for (qint64 user : users) {
        compare(Subject{0, user}, userFigures(tx, user));
    }
    // Leftover subjects whose replayed figures all came back to zero are not reported.
    for (const auto &[subject, sum] : replayed) {
        if (!sum.empty()) {
            differences.append(u"%1: in the audit log, not in the database"_s.arg(subject.text()));
        }
    }
    return differences;
}

} // namespace sim
