// A throw-away certificate for the TLS fixture server, made at run time with libcrypto.
#pragma once

#include <string>

namespace kelo::test {

struct SelfSignedCert {
    std::string certificate_pem;
    std::string private_key_pem;
};

// An EC P-256 key and a certificate valid for one day for 127.0.0.1, ::1 and localhost.
SelfSignedCert make_self_signed_cert();

}  // namespace kelo::test
