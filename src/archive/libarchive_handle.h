// Owners for libarchive handles, and the thread-local locale under which entry names are read.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <clocale>
#include <memory>
#include <string>

namespace kelo::archive {

struct ReadHandleFree {
    void operator()(::archive* a) const { archive_read_free(a); }
};
using ReadHandle = std::unique_ptr<::archive, ReadHandleFree>;

// libarchive converts zip names flagged UTF-8 into the current locale's charset, and fails
// for any non-ASCII name in the "C" locale. A UTF-8 locale for this thread only, while the
// scope lives, keeps such names as they are.
class Utf8NameScope {
public:
    Utf8NameScope() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {
        if (locale_) previous_ = uselocale(locale_);
    }
    ~Utf8NameScope() {
        if (!locale_) return;
        uselocale(previous_);
        freelocale(locale_);
    }
    Utf8NameScope(const Utf8NameScope&) = delete;
    Utf8NameScope& operator=(const Utf8NameScope&) = delete;

private:
    locale_t locale_;
    locale_t previous_{};
};

inline std::string error_text(::archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown archive error";
}

}  // namespace kelo::archive
