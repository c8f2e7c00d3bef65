/*
 * Checks that an exception keeps its text when caught through its base class, when the text is
 * empty, and when it is copied.
 */
#include "engine/3d/exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace Velkgen {
namespace {

TEST(CException, SameTextWhicheverTypeCatchesIt) {
    try {
        throw CException("Load, invalid .db file");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Load, invalid .db file");
    }
    try {
        throw CException(std::string());
    } catch (const CException& e) {
        EXPECT_STREQ(e.what(), "");
    }
}

TEST(CException, CopyOutlivesTheOriginal) {
    auto original = std::make_unique<CException>(std::string("Win32 clock initialization failed."));
    const CException copy(*original);
    // Destroyed before the copy is read, so a copy that merely pointed at the original's text
    // would fail.
    original.reset();
    EXPECT_STREQ(copy.what(), "Win32 clock initialization failed.");
}

} // namespace
} // namespace Velkgen
