/*
 * Stores, reads and deletes remembered passwords through QtKeychain jobs under one service name.
 * Each method builds a job with newJob, connects its finished signal and starts it, so results
 * reach the caller only through the callback.
 */
#include "KeychainPasswordStore.h"

#include <qt6keychain/keychain.h>

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// Jobs delete themselves once finished; the keyring call runs asynchronously, so nothing here waits.
template <class Job> Job *newJob(const QString &service, const QString &key)
{
    auto *job = new Job(service);
    job->setAutoDelete(true);
    // Without a keyring the jobs fail instead of writing an unencrypted file.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

KeychainPasswordStore::KeychainPasswordStore(QString service) : m_service(std::move(service)) {}

QString KeychainPasswordStore::defaultService()
{
    return u"simtrader"_s;
}

void KeychainPasswordStore::read(const QString &key, QObject *context, ReadCallback done)
{
    auto *job = newJob<QKeychain::ReadPasswordJob>(m_service, key);
    // With context as the receiver, the callback is dropped if that object is destroyed before the
    // job finishes.
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job *finished) {
        auto *readJob = static_cast<QKeychain::ReadPasswordJob *>(finished);
        if (readJob->error() != QKeychain::NoError) {
            // A missing entry is the ordinary case of nothing remembered and is not logged; both
            // cases report no password.
            if (readJob->error() != QKeychain::EntryNotFound) {
                qWarning() << "keyring read failed:" << readJob->errorString();
            }
            done(std::nullopt);
            return;
        }
        done(readJob->textData());
    });
    job->start();
}

void KeychainPasswordStore::write(const QString &key, const QString &password, QObject *context, WriteCallback done)
{
    auto *job = newJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job *finished) {
        const bool kept = finished->error() == QKeychain::NoError;
        if (!kept) {
            qWarning() << "keyring write failed, the password is not remembered:" << finished->errorString();
        }
        done(kept);
    });
    job->start();
}

void KeychainPasswordStore::remove(const QString &key)
{
    auto *job = newJob<QKeychain::DeletePasswordJob>(m_service, key);
    // The job itself is the receiver here, since there is no caller context and no callback.
    QObject::connect(job, &QKeychain::Job::finished, job, [](QKeychain::Job *finished) {
        if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound) {
            qWarning() << "keyring delete failed:" << finished->errorString();
        }
    });
    job->start();
}
