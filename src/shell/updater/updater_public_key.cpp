/*
 * Exposes the build-configured updater public key as a string view.
 */
#include "shell/updater/updater_public_key.h"

#include "shell_build_config.h"

namespace kelo::shell {
namespace {

constexpr char kPublicKey[] = KELO_UPDATER_PUBKEY;

}  // namespace

// The minus one drops the array's terminating null.
std::string_view updater_public_key() { return {kPublicKey, sizeof kPublicKey - 1}; }

}  // namespace kelo::shell
