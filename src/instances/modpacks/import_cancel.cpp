/*
 * Keeps cancel and keep mutually exclusive under one mutex, so each import ends in exactly one of
 * the two.
 */
#include "instances/modpacks/import_cancel.h"

#include <string>

namespace kelo::instances::modpacks {

void ImportCancel::cancel() {
    std::lock_guard lock(mutex_);
    if (!kept_) cancelled_ = true;
}

Result<void> ImportCancel::check() const {
    if (cancelled()) return fail(std::string(kImportCancelled));
    return success();
}

Result<void> ImportCancel::keep(const std::function<Result<void>()>& keep_instance) {
    // Holding the lock while keep_instance runs makes a concurrent cancel wait, then see kept_ and
    // change nothing.
    std::lock_guard lock(mutex_);
    KELO_TRY(check());
    KELO_TRY(keep_instance());
    kept_ = true;
    return success();
}

}  // namespace kelo::instances::modpacks
