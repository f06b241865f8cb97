/*
 * Builds the update query address and turns the endpoint's status and JSON body into an optional
 * offer. Status 204, or an offered version not above the current one, gives no offer; any other
 * status but 200, a body that is not JSON, a missing text member, an unparsable version or an
 * address that is not http or https gives an error.
 */
#include "shell/updater/update_endpoint.h"

#include "base/base64.h"
#include "base/json_access.h"
#include "base/json_reader.h"
#include "net/status_text.h"
#include "net/url_encoding.h"

namespace kelo::shell::updater {

std::string update_query_url(std::string_view endpoint, const SemanticVersion& current, std::string_view os,
                             std::string_view arch) {
    std::string url(endpoint);
    // '&' is used when the endpoint already has a query; each value is encoded, so current version
    // 1.2.3 appends current_version=1.2.3.
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "current_version=" + net::encode_query_component(current.text());
    url += "&target=" + net::encode_query_component(os);
    url += "&arch=" + net::encode_query_component(arch);
    return url;
}

Result<std::optional<UpdateOffer>> parse_update_answer(int status, std::string_view body,
                                                       const SemanticVersion& current) {
    if (status == 204) return std::optional<UpdateOffer>();
    if (status != 200) return fail("The update endpoint answered " + net::status_line_text(status));
    auto json = parse_json(body);
    if (!json) return fail("The update endpoint's answer is not JSON: " + json.error());
    const std::string* version_text = json_text_member(*json, "version");
    const std::string* url = json_text_member(*json, "url");
    const std::string* signature = json_text_member(*json, "signature");
    if (!version_text || !url || !signature)
        return fail("The update endpoint's answer lacks `version`, `url` or `signature`");
    auto version = parse_semantic_version(*version_text);
    if (!version) return fail(version.error());
    // The address is checked before the versions are compared, so a bad address fails even when
    // the offered version is not newer.
    if (!url->starts_with("https://") && !url->starts_with("http://"))
        return fail("The update package's address is not an http or https address");
    // An equal or older version yields no offer, so a downgrade is never offered.
    if (compare_versions(*version, current) <= 0) return std::optional<UpdateOffer>();
    auto signature_text = base64_decode(*signature);
    if (!signature_text) return fail("The update signature is not valid base64");
    return std::optional<UpdateOffer>(UpdateOffer{std::move(*version), *url, std::move(*signature_text)});
}

}  // namespace kelo::shell::updater
