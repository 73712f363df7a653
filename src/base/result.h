#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvane {

// Why an operation failed, in words for the administrator.
struct Failure {
    std::string text;
};

inline Failure Fail(std::string text) {
    return Failure{std::move(text)};
}

// The value of an operation that can fail, or the reason it failed. A
// failure converts to a Result of any type: `return Fail("...");`.
template <typename T>
class [[nodiscard]] Result {
public:
    template <typename U = T,
              typename = std::enable_if_t<std::is_convertible_v<U&&, T> &&
                                          !std::is_same_v<std::decay_t<U>, Failure> &&
                                          !std::is_same_v<std::decay_t<U>, Result>>>
    Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.text)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Throws std::bad_variant_access on a failure, like std::get.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    template <typename U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    // Empty when it worked.
    const std::string& error() const {
        static const std::string kNone;
        return ok() ? kNone : std::get<1>(state_);
    }

private:
    std::variant<T, std::string> state_;
};

// An operation that gives nothing back but can fail: `return {};` says it worked.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : error_(std::move(failure.text)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // Empty when it worked.
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

}  // namespace corvane
