// Deep links: addresses of the program's URL schemes handed over as start arguments, kept
// until set-up registers its listener and then delivered in arrival order. Not thread-safe:
// used on the main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kelo::shell {

class DeepLinks {
public:
    using Listener = std::function<void(const std::vector<std::string>& urls)>;

    explicit DeepLinks(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

    // The arguments that are addresses of one of the schemes (letter case ignored).
    std::vector<std::string> urls_in(const std::vector<std::string>& args) const;

    // Delivers the waiting addresses, then every later batch.
    void listen(Listener listener);
    void deliver(std::vector<std::string> urls);

    const std::vector<std::string>& schemes() const { return schemes_; }

private:
    std::vector<std::string> schemes_;
    std::vector<Listener> listeners_;
    std::vector<std::vector<std::string>> waiting_;
};

}  // namespace kelo::shell
