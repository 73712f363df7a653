/*
 * Checks Result, which holds either a value or a failure text made with Fail, and Result<void>,
 * which holds only whether it worked. The helpers return a Fail for bad input and a plain value
 * otherwise, relying on implicit conversion from both. The tests cover access to the value,
 * value_or, error texts, move-only values and converting pointer types.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <variant>

using namespace corvane;

namespace {

// Odd n fails with a text naming it. An even n converts to Result<int> with no wrapping.
Result<int> Half(int n) {
    if (n % 2 != 0) return Fail(std::to_string(n) + " is odd");
    return n / 2;
}

Result<std::unique_ptr<int>> Boxed(bool ok) {
    if (!ok) return Fail("no box");
    return std::make_unique<int>(7);
}

Result<void> Check(bool ok) {
    if (!ok) return Fail("check failed");
    return {};
}

}  // namespace

TEST(Result, HoldsAValueOrTheReasonItFailed) {
    const Result<int> good = Half(8);
    ASSERT_TRUE(good.ok());
    EXPECT_TRUE(static_cast<bool>(good));
    EXPECT_EQ(*good, 4);
    // error() on a success gives an empty text.
    EXPECT_EQ(good.error(), "");

    const Result<int> bad = Half(3);
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(static_cast<bool>(bad));
    EXPECT_EQ(bad.error(), "3 is odd");
    EXPECT_EQ(bad.value_or(-1), -1);
    // value() on a failure throws std::bad_variant_access, while value_or gives the fallback.
    EXPECT_THROW((void)bad.value(), std::bad_variant_access);
}

// A failure is told by Fail, not by its text. So a string value equal to a failure text stays a
// value.
TEST(Result, AStringValueIsNotTakenForAFailure) {
    const Result<std::string> value = std::string("text");
    const Result<std::string> failure = Fail("text");
    EXPECT_TRUE(value.ok());
    EXPECT_EQ(*value, "text");
    EXPECT_FALSE(failure.ok());
    EXPECT_EQ(failure.error(), "text");
    // A failure may come without words and is still a failure.
    EXPECT_FALSE(Result<std::string>(Fail("")).ok());
}

TEST(Result, CarriesMoveOnlyValuesAndConvertsThem) {
    Result<std::unique_ptr<int>> box = Boxed(true);
    ASSERT_TRUE(box.ok());
    // value() on an rvalue Result moves the unique_ptr out.
    std::unique_ptr<int> taken = std::move(box).value();
    EXPECT_EQ(*taken, 7);
    EXPECT_EQ(Boxed(false).error(), "no box");

    // A derived pointer converts as a plain return would.
    struct Base {
        virtual ~Base() = default;
    };
    struct Derived : Base {};
    auto make = []() -> Result<std::unique_ptr<Base>> { return std::make_unique<Derived>(); };
    EXPECT_TRUE(make().ok());
}

TEST(Result, VoidSaysOnlyWhetherItWorked) {
    EXPECT_TRUE(Check(true).ok());
    EXPECT_EQ(Check(true).error(), "");
    const Result<void> failed = Check(false);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), "check failed");
}
