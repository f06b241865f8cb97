// Errors as values: a Result holds either a value or the one message text that the
// caller passes on (to the user, or as a command's rejection) unchanged.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace kelo {

// A failure: its text is its whole display.
struct Error {
    std::string text;
};

inline Error fail(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const {
        assert(!ok());
        return std::get<1>(state_).text;
    }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : T(std::forward<U>(fallback));
    }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error.text)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const {
        assert(failed_);
        return error_;
    }

private:
    std::string error_;
    bool failed_ = false;
};

inline Result<void> success() { return {}; }

}  // namespace kelo

// Propagates a failed Result out of the calling function.
#define KELO_TRY(expr)                                                        \
    do {                                                                      \
        auto&& kelo_try_result_ = (expr);                                     \
        if (!kelo_try_result_) return ::kelo::fail(kelo_try_result_.error()); \
    } while (0)

// Declares or assigns `lhs` from a Result's value, or propagates its failure out of the
// calling function:
//   KELO_TRY_ASSIGN(auto text, read_whole_file(path));
//   KELO_TRY_ASSIGN(state.profiles, read_profile_store(path, credentials, now, seen));
#define KELO_TRY_ASSIGN(lhs, expr) KELO_TRY_ASSIGN_WITH_(KELO_TRY_NAME_(kelo_try_value_, __LINE__), lhs, expr)
#define KELO_TRY_NAME_(prefix, line) KELO_TRY_JOIN_(prefix, line)
#define KELO_TRY_JOIN_(prefix, line) prefix##line
#define KELO_TRY_ASSIGN_WITH_(temporary, lhs, expr)         \
    auto temporary = (expr);                                \
    if (!temporary) return ::kelo::fail(temporary.error()); \
    lhs = std::move(*temporary)
