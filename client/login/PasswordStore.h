#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

/// Where the login window keeps a remembered password. Stores may answer later (a desktop keyring answers
/// over IPC), so reading and writing take a callback; removing is fire-and-forget.
class PasswordStore
{
public:
    /// The stored password, or nothing when there is none or the store cannot be reached.
    using ReadCallback = std::function<void(std::optional<QString> password)>;

    virtual ~PasswordStore() = default;

    /// Looks up the password kept under `key` and calls `done` on the window thread, at most once and
    /// only while `context` still exists.
    virtual void read(const QString &key, QObject *context, ReadCallback done) = 0;
    /// Whether a write kept the password.
    using WriteCallback = std::function<void(bool kept)>;

    /// Keeps `password` under `key`, replacing what was there, and tells `done` on the window thread, at
    /// most once and only while `context` still exists. Without a store nothing is kept.
    virtual void write(const QString &key, const QString &password, QObject *context, WriteCallback done) = 0;
    /// Forgets the password kept under `key`, if any.
    virtual void remove(const QString &key) = 0;
};
