#include "Schema.h"

namespace sim {

namespace {

// Portable SQL only (SQLite and PostgreSQL): money and prices are integer fen, times ISO-8601 text in UTC.
const char *const version1[] = {
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    // A user; level is the membership level (0 free), contest marks a contest login.
    "CREATE TABLE users ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE,"
    " password_hash TEXT NOT NULL,"
    " level INTEGER NOT NULL DEFAULT 0,"
    " contest INTEGER NOT NULL DEFAULT 0,"
    " contest_title TEXT NOT NULL DEFAULT '',"
    " is_teacher INTEGER NOT NULL DEFAULT 0,"
    " points INTEGER NOT NULL DEFAULT 0,"
    " created TEXT NOT NULL)",
    "CREATE TABLE groups ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE,"
    " admin_user_id INTEGER NOT NULL REFERENCES users(id),"
    " start_time TEXT NOT NULL,"
    " end_time TEXT NOT NULL,"
    " permission INTEGER NOT NULL DEFAULT 0,"
    " fee INTEGER NOT NULL DEFAULT 0,"
    " created TEXT NOT NULL)",
    // A trading account. cash is what can be spent; frozen is held by waiting pre-order buys and by
    // short positions. group_pass: 0 no group, 1 applied, 2 approved member.
    "CREATE TABLE accounts ("
    " id INTEGER PRIMARY KEY,"
    " user_id INTEGER NOT NULL REFERENCES users(id),"
    " name TEXT NOT NULL,"
    " type TEXT NOT NULL,"
    " market TEXT NOT NULL DEFAULT 'A股',"
    " cash INTEGER NOT NULL CHECK (cash >= 0),"
    " frozen INTEGER NOT NULL DEFAULT 0 CHECK (frozen >= 0),"
    " opening INTEGER NOT NULL,"
    " opened TEXT NOT NULL,"
    " is_public INTEGER NOT NULL DEFAULT 1,"
    " paid_view INTEGER NOT NULL DEFAULT 0,"
    " view_fee INTEGER NOT NULL DEFAULT 0,"
    " group_id INTEGER REFERENCES groups(id),"
    " group_pass INTEGER NOT NULL DEFAULT 0,"
    " can_trade_group INTEGER NOT NULL DEFAULT 1,"
    " popularity INTEGER NOT NULL DEFAULT 0,"
    " active INTEGER NOT NULL DEFAULT 1)",
    "CREATE INDEX accounts_user ON accounts(user_id)",
    "CREATE INDEX accounts_group ON accounts(group_id)",
    // A holding (its id is the SourceID the client sees). Sellable now = quantity - bought_today - frozen:
    // shares bought today wait for the next trading day, shares under a waiting pre-order sell are frozen.
    "CREATE TABLE holdings ("
    " id INTEGER PRIMARY KEY,"
    " account_id INTEGER NOT NULL REFERENCES accounts(id),"
    " code TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " quantity INTEGER NOT NULL CHECK (quantity >= 0),"
    " bought_today INTEGER NOT NULL DEFAULT 0 CHECK (bought_today >= 0),"
    " frozen INTEGER NOT NULL DEFAULT 0 CHECK (frozen >= 0),"
    " cost INTEGER NOT NULL,"
    " first_price INTEGER NOT NULL,"
    " stop_profit INTEGER NOT NULL DEFAULT 0,"
    " stop_loss INTEGER NOT NULL DEFAULT 0,"
    " opened TEXT NOT NULL,"
    " CHECK (bought_today + frozen <= quantity),"
    " UNIQUE (account_id, code))",
    // Pre-orders. frozen is the cash held by a buy; a sell holds shares in holdings.frozen.
    "CREATE TABLE orders ("
    " id INTEGER PRIMARY KEY,"
    " account_id INTEGER NOT NULL REFERENCES accounts(id),"
    " code TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " side TEXT NOT NULL CHECK (side IN ('buy', 'sell')),"
    " price INTEGER NOT NULL CHECK (price > 0),"
    " quantity INTEGER NOT NULL CHECK (quantity > 0),"
    " frozen INTEGER NOT NULL DEFAULT 0,"
    " status TEXT NOT NULL DEFAULT 'waiting' CHECK (status IN ('waiting', 'filled', 'cancelled')),"
    " created TEXT NOT NULL,"
    " finished TEXT)",
    "CREATE INDEX orders_waiting ON orders(status, code)",
    "CREATE INDEX orders_account ON orders(account_id, status)",
    // Short positions: shares sold that the account must buy back. frozen is the cash held against the
    // position (the sale's proceeds plus the margin).
    "CREATE TABLE shorts ("
    " id INTEGER PRIMARY KEY,"
    " account_id INTEGER NOT NULL REFERENCES accounts(id),"
    " code TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " quantity INTEGER NOT NULL CHECK (quantity > 0),"
    " price INTEGER NOT NULL,"
    " proceeds INTEGER NOT NULL,"
    " frozen INTEGER NOT NULL,"
    " status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'closed')),"
    " opened TEXT NOT NULL,"
    " closed TEXT)",
    "CREATE INDEX shorts_account ON shorts(account_id, status)",
    // The transaction log: one row per trade, cancellation or settlement, figures in fen.
    "CREATE TABLE trades ("
    " id INTEGER PRIMARY KEY,"
    " account_id INTEGER NOT NULL REFERENCES accounts(id),"
    " kind TEXT NOT NULL,"
    " nature TEXT NOT NULL,"
    " code TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " quantity INTEGER NOT NULL,"
    " buy_price INTEGER NOT NULL DEFAULT 0,"
    " sell_price INTEGER NOT NULL DEFAULT 0,"
    " pre_buy_price INTEGER NOT NULL DEFAULT 0,"
    " pre_sell_price INTEGER NOT NULL DEFAULT 0,"
    " amount INTEGER NOT NULL DEFAULT 0,"
    " fees INTEGER NOT NULL DEFAULT 0,"
    " total INTEGER NOT NULL DEFAULT 0,"
    " frozen INTEGER NOT NULL DEFAULT 0,"
    " pnl INTEGER NOT NULL DEFAULT 0,"
    " time TEXT NOT NULL,"
    " result TEXT NOT NULL)",
    "CREATE INDEX trades_account ON trades(account_id, time)",
    "CREATE INDEX trades_code ON trades(code, time)",
    // Total assets of each account at the close of each trading day: the base of gains and rankings.
    "CREATE TABLE snapshots ("
    " account_id INTEGER NOT NULL REFERENCES accounts(id),"
    " day TEXT NOT NULL,"
    " value INTEGER NOT NULL,"
    " PRIMARY KEY (account_id, day))",
    // Experts a user follows, and the views of their accounts the user has opened.
    "CREATE TABLE follows ("
    " id INTEGER PRIMARY KEY,"
    " user_id INTEGER NOT NULL REFERENCES users(id),"
    " expert_account_id INTEGER NOT NULL REFERENCES accounts(id),"
    " created TEXT NOT NULL,"
    " UNIQUE (user_id, expert_account_id))",
    "CREATE TABLE expert_views ("
    " id INTEGER PRIMARY KEY,"
    " user_id INTEGER NOT NULL REFERENCES users(id),"
    " expert_account_id INTEGER NOT NULL REFERENCES accounts(id),"
    " created TEXT NOT NULL)",
    "CREATE TABLE announcements ("
    " id INTEGER PRIMARY KEY,"
    " text TEXT NOT NULL,"
    " url TEXT NOT NULL DEFAULT '',"
    " created TEXT NOT NULL)",
    "INSERT INTO meta (key, value) VALUES ('schema_version', '1')",
};

// Sessions: a user logged in from one client address, kept while calls keep coming (times ISO-8601 UTC).
// Failed logins by name and by address, for the login throttle; rows older than its window are pruned.
const char *const version2[] = {
    "CREATE TABLE sessions ("
    " user_id INTEGER NOT NULL REFERENCES users(id),"
    " address TEXT NOT NULL,"
    " opened TEXT NOT NULL,"
    " last_seen TEXT NOT NULL,"
    " PRIMARY KEY (user_id, address))",
    "CREATE TABLE login_failures ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " address TEXT NOT NULL,"
    " time TEXT NOT NULL)",
    "CREATE INDEX login_failures_name ON login_failures(name, time)",
    "CREATE INDEX login_failures_address ON login_failures(address, time)",
    "UPDATE meta SET value = '2' WHERE key = 'schema_version'",
};

// The audit log: one row per change to an account's or a user's figures, written in the transaction of the
// change. Rows are only ever added (the triggers of each store below). Accounts and users that exist already
// get a row carrying their figures over, so the log adds up from zero.
const char *const version3[] = {
    "CREATE TABLE audit ("
    " id INTEGER PRIMARY KEY,"
    " time TEXT NOT NULL,"
    " actor_id INTEGER,"
    " actor TEXT NOT NULL,"
    " address TEXT NOT NULL DEFAULT '',"
    " action TEXT NOT NULL,"
    " detail TEXT NOT NULL DEFAULT '',"
    " account_id INTEGER,"
    " user_id INTEGER,"
    " before TEXT NOT NULL,"
    " after TEXT NOT NULL)",
    "CREATE INDEX audit_account ON audit(account_id, id)",
    "CREATE INDEX audit_user ON audit(user_id, id)",
    "UPDATE meta SET value = '3' WHERE key = 'schema_version'",
};

// SQLite's form of the append-only rule, and the rows that carry existing figures over.
const char *const version3Sqlite[] = {
    "CREATE TRIGGER audit_no_update BEFORE UPDATE ON audit"
    " BEGIN SELECT RAISE(ABORT, 'the audit log is append-only'); END",
    "CREATE TRIGGER audit_no_delete BEFORE DELETE ON audit"
    " BEGIN SELECT RAISE(ABORT, 'the audit log is append-only'); END",
    "INSERT INTO audit (time, actor, action, account_id, user_id, before, after)"
    " SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), 'system', 'carried-over', a.id, a.user_id, '{}',"
    " json_object('cash', a.cash, 'frozen', a.frozen,"
    "  'holdings', json((SELECT json_group_object(h.code, json_object('quantity', h.quantity,"
    "   'cost', h.cost, 'frozen', h.frozen, 'stop_profit', h.stop_profit, 'stop_loss', h.stop_loss))"
    "   FROM holdings h WHERE h.account_id = a.id)),"
    "  'orders', json((SELECT json_group_object(CAST(o.id AS TEXT), json_object('price', o.price,"
    "   'quantity', o.quantity, 'frozen', o.frozen))"
    "   FROM orders o WHERE o.account_id = a.id AND o.status = 'waiting')),"
    "  'shorts', json((SELECT json_group_object(CAST(s.id AS TEXT), json_object('quantity', s.quantity,"
    "   'proceeds', s.proceeds, 'frozen', s.frozen))"
    "   FROM shorts s WHERE s.account_id = a.id AND s.status = 'open')))"
    " FROM accounts a ORDER BY a.id",
    "INSERT INTO audit (time, actor, action, user_id, before, after)"
    " SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), 'system', 'carried-over', u.id, '{}',"
    " json_object('points', u.points, 'level', u.level, 'teacher', u.is_teacher) FROM users u ORDER BY u.id",
};

// PostgreSQL needs a trigger function. A PostgreSQL database starts at this version, so nothing is carried over.
const char *const version3Postgres[] = {
    "CREATE FUNCTION audit_append_only() RETURNS trigger LANGUAGE plpgsql AS"
    " $$ BEGIN RAISE EXCEPTION 'the audit log is append-only'; END $$",
    "CREATE TRIGGER audit_no_update BEFORE UPDATE OR DELETE ON audit"
    " FOR EACH ROW EXECUTE FUNCTION audit_append_only()",
};

int storedVersion(Transaction &tx)
{
    Statement exists = tx.dialect() == Dialect::Sqlite
                           ? tx.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'")
                           : tx.prepare("SELECT COUNT(*) FROM information_schema.tables "
                                        "WHERE table_schema = current_schema() AND table_name = 'meta'");
    if (!exists.step() || exists.int64(0) == 0) {
        return 0;
    }
    Statement version = tx.prepare("SELECT value FROM meta WHERE key = 'schema_version'");
    return version.step() ? version.text(0).toInt() : 0;
}

/// The statement in the store's own words. Written for SQLite, whose INTEGER is 64 bits and whose INTEGER
/// PRIMARY KEY numbers new rows; PostgreSQL's INTEGER is 32 bits (too small for money in fen).
std::string inDialect(const char *statement, Dialect dialect)
{
    std::string sql = statement;
    if (dialect == Dialect::Postgres) {
        const auto replaceAll = [&sql](const std::string &from, const std::string &to) {
            for (size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at + to.size())) {
                sql.replace(at, from.size(), to);
            }
        };
        replaceAll(" INTEGER PRIMARY KEY,", " BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,");
        replaceAll(" INTEGER", " BIGINT");
    }
    return sql;
}

template <size_t N> void run(Transaction &tx, const char *const (&statements)[N])
{
    for (const char *statement : statements) {
        tx.exec(inDialect(statement, tx.dialect()).c_str());
    }
}

/// Servers that share a PostgreSQL database may start together: one migrates, the others wait and find it done.
void lockSchema(Transaction &tx)
{
    if (tx.dialect() == Dialect::Postgres) {
        tx.exec("SELECT pg_advisory_xact_lock(1, hashtext(current_database() || '/' || current_schema()))");
    }
}

} // namespace

int Schema::migrate(Database &db)
{
    const int found = db.write([](Transaction &tx) {
        lockSchema(tx);
        return storedVersion(tx);
    });
    if (found > currentVersion) {
        throw DbError("the database was written by a newer server (schema version " + std::to_string(found) + ")");
    }
    for (int step = found + 1; step <= currentVersion; ++step) {
        db.write([step](Transaction &tx) {
            lockSchema(tx);
            if (storedVersion(tx) >= step) {
                return;
            }
            switch (step) {
            case 1:
                run(tx, version1);
                break;
            case 2:
                run(tx, version2);
                break;
            default:
                run(tx, version3);
                if (tx.dialect() == Dialect::Sqlite) {
                    run(tx, version3Sqlite);
                } else {
                    run(tx, version3Postgres);
                }
                break;
            }
        });
    }
    return found;
}

} // namespace sim
