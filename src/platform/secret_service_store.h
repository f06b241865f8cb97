// The credential store over the freedesktop Secret Service (libsecret, D-Bus), with a schema
// of the launcher's own whose items carry `service` and `account` attributes.
#pragma once

#include <memory>

#include "platform/credential_store.h"

namespace kelo::platform {

std::unique_ptr<CredentialStore> make_secret_service_store();

}  // namespace kelo::platform
