/*
 * Filters start arguments down to URLs of the configured schemes and passes them on to listeners.
 * Batches delivered before any listener exists are queued in `waiting_` and flushed to the first
 * listener that registers. After that, every batch goes straight to all listeners.
 */
#include "shell/deep_links.h"

#include <cctype>

namespace kelo::shell {

namespace {

bool has_scheme(const std::string& url, const std::string& scheme) {
    // The scheme must be followed directly by ':', so "kelo:x" matches scheme "kelo" but "kelo"
    // alone or "kelox:" does not; the size check keeps url[scheme.size()] in range.
    if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != std::tolower(static_cast<unsigned char>(scheme[i])))
            return false;
    return true;
}

}  // namespace

std::vector<std::string> DeepLinks::urls_in(const std::vector<std::string>& args) const {
    std::vector<std::string> urls;
    for (const auto& arg : args)
        for (const auto& scheme : schemes_)
            if (has_scheme(arg, scheme)) {
                urls.push_back(arg);
                // An argument is added once even when several schemes match it.
                break;
            }
    return urls;
}

void DeepLinks::listen(Listener listener) {
    listeners_.push_back(std::move(listener));
    // The moved-from vector is cleared so it is definitely empty, not left in an unspecified
    // state.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto& urls : waiting) listeners_.back()(urls);
}

void DeepLinks::deliver(std::vector<std::string> urls) {
    // Empty batches are dropped, neither queued nor delivered.
    if (urls.empty()) return;
    if (listeners_.empty()) {
        waiting_.push_back(std::move(urls));
        return;
    }
    for (const auto& listener : listeners_) listener(urls);
}

}  // namespace kelo::shell
