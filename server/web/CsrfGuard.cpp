/*
 * Protects web forms with a nonce cookie and a keyed signature of it. tokenFor() reuses the
 * request's nonce or sets a fresh one, and returns the HMAC-SHA256 of that nonce for the page to
 * embed; accepts() recomputes the signature from the cookie and compares it with the posted field.
 * The key comes from the database, shared by all servers using it, from a file made once, or is
 * random per process when no path is given.
 */
#include "CsrfGuard.h"

#include "Database.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

constexpr qsizetype secretBytes = 32;
// 16 bytes encode to 22 unpadded base64url characters, the length nonceOf() demands.
constexpr qsizetype nonceBytes = 16;

QByteArray randomBytes(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // The system generator reads the operating system's source: fit for secrets.
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

/// Compares in time that does not depend on where the texts differ.
bool sameText(const QString &a, const QString &b)
{
    // sign() always gives 43 characters (32 bytes, unpadded), so only a malformed form field takes
    // this early exit.
    if (a.size() != b.size()) {
        return false;
    }
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= a[i].unicode() ^ b[i].unicode();
    }
    return difference == 0;
}

} // namespace

QString CsrfGuard::nonceOf(const HttpRequest &request)
{
    const QString cookies = request.header(u"cookie"_s);
    // The first pair with exactly this name decides, and a malformed value yields an empty nonce
    // without looking further; the '=' check stops a longer cookie name from matching.
    for (QStringView pair : QStringView(cookies).split(u';')) {
        pair = pair.trimmed();
        if (pair.startsWith(CookieName) && pair.mid(CookieName.size()).startsWith(u'=')) {
            const QStringView value = pair.mid(CookieName.size() + 1);
            // Only a nonce of ours: 22 base64url characters.
            const bool wellFormed = value.size() == 22 && std::all_of(value.begin(), value.end(), [](QChar c) {
                                        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                                               (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
                                    });
            return wellFormed ? value.toString() : QString();
        }
    }
    return {};
}

QString CsrfGuard::sign(const QString &nonce) const
{
    // toLatin1() loses nothing, since nonces hold only base64url characters.
    return base64Url(
        QMessageAuthenticationCode::hash("csrf:" + nonce.toLatin1(), m_secret, QCryptographicHash::Sha256));
}

QString CsrfGuard::tokenFor(const HttpRequest &request, HttpResponse &response) const
{
    QString nonce = nonceOf(request);
    // No cookie or a malformed one: a fresh nonce is set, HttpOnly so page scripts cannot read it,
    // and the returned token is already signed for it.
    if (nonce.isEmpty()) {
        nonce = base64Url(randomBytes(nonceBytes));
        response.headers.append(
            {u"Set-Cookie"_s, CookieName.toString() + u'=' + nonce + u"; Path=/; HttpOnly; SameSite=Lax"_s});
    }
    return sign(nonce);
}

bool CsrfGuard::accepts(const HttpRequest &request) const
{
    const QString nonce = nonceOf(request);
    // A missing nonce is refused outright, since the signature of an empty nonce would be one
    // fixed value.
    return !nonce.isEmpty() && sameText(request.form.value(FieldName.toString()), sign(nonce));
}

QByteArray CsrfGuard::randomSecret()
{
    return randomBytes(secretBytes);
}

QByteArray CsrfGuard::sharedSecret(Database &db)
{
    // Each server proposes a hex candidate; the conditional insert keeps whichever was stored
    // first and the select returns it, so all servers on one database sign with one key.
    const QByteArray candidate = randomSecret().toHex();
    const QByteArray stored = db.write([&candidate](Transaction &tx) {
        // The first server's secret stays; later ones read it.
        tx.prepare("INSERT INTO meta (key, value) VALUES ('web_secret', ?) ON CONFLICT (key) DO NOTHING")
            .bindAll(QString::fromLatin1(candidate))
            .run();
        Statement row = tx.prepare("SELECT value FROM meta WHERE key = 'web_secret'");
        return row.step() ? row.text(0).toLatin1() : QByteArray();
    });
    const QByteArray secret = QByteArray::fromHex(stored);
    // 64 hex characters decode to 32 bytes; any other stored value, including text fromHex()
    // cannot parse, raises an error.
    if (secret.size() != secretBytes) {
        throw std::runtime_error("the web pages' secret in the database is damaged");
    }
    return secret;
}

QByteArray CsrfGuard::loadSecret(const QString &path)
{
    // Without a path the key lives only in this process, so tokens issued before a restart stop
    // being accepted.
    if (path.isEmpty()) {
        return randomSecret();
    }
    const QByteArray name = QFile::encodeName(path);
    // Two rounds: a file of the wrong length is removed and the second round creates it afresh;
    // failing twice throws.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Made with O_EXCL and mode 0600 in one step: never readable by others, not even for a moment.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            const QByteArray secret = randomSecret();
            const bool written = ::write(fd, secret.constData(), size_t(secret.size())) == secret.size();
            const bool synced = ::fsync(fd) == 0;
            ::close(fd);
            if (!written || !synced) {
                QFile::remove(path);
                throw std::runtime_error("cannot write the web pages' secret " + name.toStdString());
            }
            return secret;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("cannot read the web pages' secret " + name.toStdString());
        }
        // Reading one byte past the size tells a too-long file from a correct one; only exactly 32
        // bytes are used.
        const QByteArray secret = file.read(secretBytes + 1);
        if (secret.size() == secretBytes) {
            // Restores owner-only permissions on a file that already existed.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return secret;
        }
        // Cut short (a crash while it was made): a new one only invalidates forms already on screen.
        file.close();
        QFile::remove(path);
    }
    throw std::runtime_error("cannot make the web pages' secret " + name.toStdString());
}

} // namespace sim
