#pragma once

#include <QString>

namespace testsupport {

/// A fresh self-signed certificate for 127.0.0.1 and localhost, valid from an hour ago for a day, and its
/// private key, written as PEM files. The certificate is its own authority: a client trusts the server by
/// taking certificateFile as its CA file.
class TestCertificate
{
public:
    /// Writes FOLDER/NAME.crt and FOLDER/NAME.key with a new P-256 key; throws std::runtime_error on failure.
    TestCertificate(const QString &folder, const QString &name);

    QString certificateFile() const { return m_certificateFile; }
    QString keyFile() const { return m_keyFile; }

private:
    QString m_certificateFile;
    QString m_keyFile;
};

} // namespace testsupport
