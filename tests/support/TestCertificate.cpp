/*
 * Builds a throwaway self-signed certificate with OpenSSL and writes it and its key to disk. The
 * constructor generates a P-256 key and fills an X509 v3 certificate: a random positive serial, a
 * start one hour back, a one-day lifetime, an issuer equal to the subject, and CA and loopback
 * extensions. It signs the certificate with SHA-256, then writes both PEM files through writePem.
 * OpenSslDeleter lets unique_ptr free each OpenSSL object on every exit path. require turns any
 * failing call into a std::runtime_error, so a half-built certificate is freed instead of written.
 */
#include "TestCertificate.h"

#include <QDir>
#include <QFile>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace testsupport {

namespace {

// One deleter with an overload per OpenSSL type, so each unique_ptr here releases its object
// through the matching free function, also when an exception unwinds the constructor.
struct OpenSslDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
    void operator()(X509 *certificate) const { X509_free(certificate); }
    void operator()(X509_EXTENSION *extension) const { X509_EXTENSION_free(extension); }
    void operator()(BIO *bio) const { BIO_free(bio); }
};

// Each OpenSSL step checks its result through this, and the message names the step, e.g. "test
// certificate: serial".
void require(bool ok, const char *what)
{
    if (!ok) {
        throw std::runtime_error(std::string("test certificate: ") + what);
    }
}

void addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Both issuer and subject are set to the certificate itself, as a self-signed certificate
    // needs when an extension such as the key identifier is computed.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // X509V3_EXT_conf_nid parses the text form, such as "critical,CA:TRUE"; a null result means
    // the text was not accepted. The -1 appends it after the extensions already added.
    std::unique_ptr<X509_EXTENSION, OpenSslDeleter> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    require(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "extension");
}

void writePem(const QString &path, const std::function<int(BIO *)> &write)
{
    std::unique_ptr<BIO, OpenSslDeleter> bio(BIO_new(BIO_s_mem()));
    // The PEM text goes to a memory BIO first, so the file is not touched when encoding fails.
    require(bio && write(bio.get()) == 1, "PEM encoding");
    char *data = nullptr;
    // data points into the BIO's own buffer, with no terminating zero; it stays valid until bio is
    // freed when this function returns, after the write.
    const long size = BIO_get_mem_data(bio.get(), &data);
    QFile file(path);
    // Truncate replaces a file left by an earlier run; a short write counts as failure.
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data, size) == size, "writing");
}

} // namespace

TestCertificate::TestCertificate(const QString &folder, const QString &name)
    : m_certificateFile(QDir(folder).filePath(name + u".crt"_s)), m_keyFile(QDir(folder).filePath(name + u".key"_s))
{
    std::unique_ptr<EVP_PKEY, OpenSslDeleter> key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    std::unique_ptr<X509, OpenSslDeleter> certificate(X509_new());
    require(certificate != nullptr, "certificate");
    X509 *x509 = certificate.get();
    X509_set_version(x509, X509_VERSION_3);
    unsigned char serial[8];
    require(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clearing the top bit keeps the 64-bit serial positive when read as a DER INTEGER, as
    // certificate serials must be.
    serial[0] &= 0x7f;
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    require(number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(x509)), "serial");
    BN_free(number);
    // The start is one hour back so a client whose clock lags a little still accepts the
    // certificate; the end is 24 × 3600 = 86400 seconds from now.
    X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509), 24 * 3600);
    require(X509_set_pubkey(x509, key.get()) == 1, "public key");
    X509_NAME *subject = X509_get_subject_name(x509);
    const QByteArray commonName = u"simserver test %1"_s.arg(name).toUtf8();
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(commonName.constData()), -1, -1, 0);
    // With the issuer equal to the subject, CA:TRUE and keyCertSign below, a client can load this
    // one file as its trust anchor.
    X509_set_issuer_name(x509, subject);
    addExtension(x509, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(x509, NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(x509, NID_subject_key_identifier, "hash");
    // Both the address and the name are listed, so host checks pass whichever one a client
    // connects to.
    addExtension(x509, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    require(X509_sign(x509, key.get(), EVP_sha256()) > 0, "signature");

    // The lambdas capture by reference; they run here, while key and certificate are still alive.
    writePem(m_certificateFile, [&](BIO *bio) { return PEM_write_bio_X509(bio, x509); });
    writePem(m_keyFile,
             [&](BIO *bio) { return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
}

} // namespace testsupport
