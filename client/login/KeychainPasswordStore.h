#pragma once

#include "PasswordStore.h"

#include <QString>

/// Remembered passwords in the desktop keyring (Secret Service or KWallet). There is no plain-text
/// fallback: without a keyring nothing is stored and reads find nothing.
class KeychainPasswordStore : public PasswordStore
{
public:
    explicit KeychainPasswordStore(QString service = defaultService());

    static QString defaultService();

    void read(const QString &key, QObject *context, ReadCallback done) override;
    void write(const QString &key, const QString &password, QObject *context, WriteCallback done) override;
    void remove(const QString &key) override;

private:
    QString m_service;
};
