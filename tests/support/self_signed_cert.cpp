/*
 * Makes an EC key and a self-signed certificate with libcrypto. Each object is owned by a
 * unique_ptr, so it is freed on every path, including the throws from check_ssl. Both are returned
 * as PEM text read out of memory BIOs.
 */
#include "support/self_signed_cert.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace kelo::test {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using Extension = std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)>;

void check_ssl(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("self-signed certificate: ") + what);
}

// Copies out the bytes written to a memory BIO; the BIO still owns data.
std::string bio_text(BIO* bio) {
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

void add_extension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject, which the "hash" subject key identifier needs to
    // find its key. The nodb setting means values cannot refer to a config file.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    Extension ext{X509V3_EXT_conf_nid(nullptr, &ctx, nid, value), &X509_EXTENSION_free};
    check_ssl(ext != nullptr, "extension");
    check_ssl(X509_add_ext(cert, ext.get(), -1) == 1, "add extension");
}

}  // namespace

SelfSignedCert make_self_signed_cert() {
    Key key{EVP_EC_gen("P-256"), &EVP_PKEY_free};
    check_ssl(key != nullptr, "key");

    Cert cert{X509_new(), &X509_free};
    check_ssl(cert != nullptr, "certificate");
    // The version is zero-based, so 2 means X.509 v3, which the extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from an hour ago, which tolerates small clock differences, until a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());

    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // The issuer is set to the subject, which is what makes the certificate self-signed.
    X509_set_issuer_name(cert.get(), name);

    // CA:TRUE together with keyCertSign lets a client trust this certificate directly as its own
    // root.
    add_extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    add_extension(cert.get(), NID_subject_key_identifier, "hash");
    add_extension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
    check_ssl(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");

    Bio cert_bio{BIO_new(BIO_s_mem()), &BIO_free};
    Bio key_bio{BIO_new(BIO_s_mem()), &BIO_free};
    check_ssl(cert_bio && key_bio, "buffer");
    check_ssl(PEM_write_bio_X509(cert_bio.get(), cert.get()) == 1, "write certificate");
    // The null cipher writes the private key unencrypted.
    check_ssl(PEM_write_bio_PrivateKey(key_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
              "write key");
    return {bio_text(cert_bio.get()), bio_text(key_bio.get())};
}

}  // namespace kelo::test
