/*
 * Remembers, per copy path, the file identity last seen, whether that file proved not to be a
 * store, and digests of the keys already tried on it. known() resets an entry whenever the file's
 * identity differs, so facts about an old file never carry over to a new one. The const queries
 * never create entries.
 */
#include "accounts/profiles/kept_copies.h"

#include "base/digest.h"

namespace kelo::accounts {
namespace {

// Not the key's own digest, which is the store's cipher key.
std::string key_mark(const std::string& key) { return sha256_hex("tried on a kept copy:" + key); }

}  // namespace

// A write in place changes the change time, and a file put in its place normally changes the
// inode; either makes the file new here.
bool KeptCopies::same_file(const Known& known, const struct stat& file) {
    return known.device == file.st_dev && known.inode == file.st_ino && known.size == file.st_size &&
           known.changed.tv_sec == file.st_ctim.tv_sec && known.changed.tv_nsec == file.st_ctim.tv_nsec;
}

KeptCopies::Known& KeptCopies::known(const std::filesystem::path& copy, const struct stat& file) {
    // operator[] adds an entry for an unseen path; the next line fills it from the file when its
    // identity does not match.
    Known& entry = copies_[copy];
    if (!same_file(entry, file)) entry = Known{file.st_dev, file.st_ino, file.st_size, file.st_ctim, false, {}};
    return entry;
}

std::vector<std::string> KeptCopies::untried(const std::filesystem::path& copy, const struct stat& file,
                                             const std::vector<std::string>& keys) const {
    const auto found = copies_.find(copy);
    const bool known_file = found != copies_.end() && same_file(found->second, file);
    std::vector<std::string> left;
    for (const auto& key : keys)
        if (!known_file || !found->second.keys_tried.contains(key_mark(key))) left.push_back(key);
    return left;
}

bool KeptCopies::is_never_a_store(const std::filesystem::path& copy, const struct stat& file) const {
    const auto found = copies_.find(copy);
    return found != copies_.end() && same_file(found->second, file) && found->second.never_a_store;
}

void KeptCopies::tried(const std::filesystem::path& copy, const struct stat& file,
                       const std::vector<std::string>& keys) {
    Known& entry = known(copy, file);
    for (const auto& key : keys) entry.keys_tried.insert(key_mark(key));
}

void KeptCopies::never_a_store(const std::filesystem::path& copy, const struct stat& file) {
    known(copy, file).never_a_store = true;
}

// Drops everything learned about the path, whatever file it now names.
void KeptCopies::forget(const std::filesystem::path& copy) { copies_.erase(copy); }

}  // namespace kelo::accounts
