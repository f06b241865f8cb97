// What the reads of one start learned of the copies of the profile store kept aside, so that
// no copy is read again for nothing: a copy that cannot be a store is never tried again, and
// a copy is tried again only with a key that it was not yet tried with. A copy is known by
// its name and its file (device, inode, size and time of change): a file changed or put in
// its place is new. Keys are remembered as digests.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelo::accounts {

class KeptCopies {
public:
    bool is_never_a_store(const std::filesystem::path& copy, const struct stat& file) const;
    // The keys of `keys` that `copy` was not yet tried with.
    std::vector<std::string> untried(const std::filesystem::path& copy, const struct stat& file,
                                     const std::vector<std::string>& keys) const;
    void tried(const std::filesystem::path& copy, const struct stat& file, const std::vector<std::string>& keys);
    void never_a_store(const std::filesystem::path& copy, const struct stat& file);
    void forget(const std::filesystem::path& copy);
    void forget_all() { copies_.clear(); }

private:
    struct Known {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        struct timespec changed {};
        bool never_a_store = false;
        std::set<std::string> keys_tried;  // digests
    };
    Known& known(const std::filesystem::path& copy, const struct stat& file);
    static bool same_file(const Known& known, const struct stat& file);

    std::map<std::filesystem::path, Known> copies_;
};

}  // namespace kelo::accounts
