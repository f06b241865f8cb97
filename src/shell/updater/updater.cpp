/*
 * Builds the updater's settings from the configuration, then creates the updater with its decoded
 * key and two HTTP clients. It asks the endpoints for an offer and installs a chosen one. The two
 * clients share the user agent, connect timeout and low-speed limit. They differ only in total
 * timeout: the short one for queries, the long one for packages. download_and_install runs parse,
 * stage, download, verify and rename in that order and stops at the first failure; the staged
 * file's destructor then deletes the file.
 */
#include "shell/updater/updater.h"

#include <sys/utsname.h>

#include "base/json_access.h"
#include "service/service_requests.h"

namespace kelo::shell::updater {

namespace {

std::string machine_name() {
    utsname names{};
    // Falls back to "unknown" when uname fails, so the query still carries an architecture.
    return ::uname(&names) == 0 ? std::string(names.machine) : std::string("unknown");
}

net::ClientSettings client_settings(const UpdaterSettings& settings, std::chrono::milliseconds timeout) {
    net::ClientSettings client;
    client.user_agent = settings.user_agent;
    client.connect_timeout = settings.connect_timeout;
    client.timeout = timeout;
    client.low_speed = settings.low_speed;
    return client;
}

struct EndpointAnswer {
    int status = 0;
    std::string body;
};

Result<EndpointAnswer> ask_endpoint(const net::HttpClient& client, const std::string& url) {
    net::HttpRequest request;
    request.url = url;
    request.body_limit = service::kLauncherUpdate.answer;
    auto result = client.send(request);
    // An answer over kLauncherUpdate's limit keeps the client's own text, and other failures get
    // the endpoint prefix. Non-2xx statuses are not failures here: the status goes on to
    // parse_update_answer.
    if (!result && result.failure().over_limit) return fail(result.error());
    if (!result)
        return fail("Could not reach the update endpoint: " +
                    transfer_failure_text(result.error(), client.settings()));
    return EndpointAnswer{result->status, std::move(result->body)};
}

}  // namespace

UpdaterSettings updater_settings(const AppConfig& config, const PackageInfo& package,
                                 std::filesystem::path executable) {
    UpdaterSettings settings;
    if (const auto it = config.plugins.find("updater"); it != config.plugins.end()) {
        // A non-array endpoints value is ignored and non-string entries are skipped, so one bad
        // entry never keeps the others from loading.
        if (const Json* endpoints = json_member(it->second, "endpoints"); endpoints && endpoints->is_array())
            for (const auto& endpoint : *endpoints)
                if (endpoint.is_string()) settings.endpoints.push_back(endpoint.get<std::string>());
        if (const std::string* pubkey = json_text_member(it->second, "pubkey")) settings.pubkey = *pubkey;
    }
    settings.current = SemanticVersion{package.version.major, package.version.minor, package.version.patch, {}};
    settings.arch = machine_name();
    settings.executable = std::move(executable);
    // Must follow the assignment of current, whose text it uses.
    settings.user_agent = "KeloLauncher/" + settings.current.text();
    return settings;
}

Updater::Updater(UpdaterSettings settings, MinisignPublicKey key, net::HttpClient check_client,
                 net::HttpClient download_client)
    : settings_(std::move(settings)),
      key_(key),
      check_client_(std::move(check_client)),
      download_client_(std::move(download_client)) {}

Result<Updater> Updater::create(UpdaterSettings settings) {
    auto key = decode_minisign_public_key(settings.pubkey);
    if (!key) return fail(key.error());
    auto check_client = net::HttpClient::create(client_settings(settings, settings.check_timeout));
    if (!check_client) return fail(check_client.error());
    auto download_client = net::HttpClient::create(client_settings(settings, settings.download_timeout));
    if (!download_client) return fail(download_client.error());
    return Updater(std::move(settings), *key, std::move(*check_client), std::move(*download_client));
}

Result<std::optional<UpdateOffer>> Updater::check() const {
    // Starts as a failure so that an empty endpoint list returns this text.
    Result<std::optional<UpdateOffer>> outcome = fail("No update endpoint is configured");
    for (const auto& endpoint : settings_.endpoints) {
        const std::string url = update_query_url(endpoint, settings_.current, settings_.os, settings_.arch);
        auto answer = ask_endpoint(check_client_, url);
        if (!answer) {
            // Keeps the latest failure and tries the next endpoint. A failed parse below also
            // falls through to the next one.
            outcome = fail(answer.error());
            continue;
        }
        outcome = parse_update_answer(answer->status, answer->body, settings_.current);
        // The first successful parse returns at once, whether it holds an offer or none.
        if (outcome) return outcome;
    }
    return outcome;
}

Result<void> Updater::download_and_install(const UpdateOffer& offer, const DownloadEvents& events,
                                           const std::atomic<bool>& cancel) const {
    auto signature = parse_minisign_signature(offer.signature);
    // Parsed before staging, so a malformed signature fails before any file is created or any byte
    // downloaded.
    if (!signature) return fail(signature.error());
    auto staged = stage_beside(settings_.executable);
    if (!staged) return fail(staged.error());
    KELO_TRY(download_package(download_client_, offer.url, *staged, settings_.max_package_bytes, events, cancel));
    // Verification reads the complete staged file. On failure, staged goes out of scope and its
    // file is deleted, leaving the executable untouched.
    KELO_TRY(verify_minisign(key_, *signature, staged->path()));
    return install_over(*staged, settings_.executable);
}

}  // namespace kelo::shell::updater
