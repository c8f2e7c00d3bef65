// Tests of the DirectX layer on the headless display: a fresh display for every test, the primary
// display's driver selected on request, everything released at the end.
#pragma once

#include "engine/framework/direct_draw.h"
#include "platform/headless/display_headless.h"

#include <gtest/gtest.h>

#include <string>

namespace display_testing {

class DisplayTest : public testing::Test {
protected:
    void SetUp() override { platform::HeadlessDisplay::Reset(); }
    void TearDown() override {
        Velkgen::CDirectDraw::SetWindowSurfaceRelease(nullptr);
        Velkgen::CDirectDraw::DriverEnd();
        platform::HeadlessDisplay::Reset();
    }

    static Velkgen::DDDriverInfo* FindDriver(const std::string& name) {
        for (auto it = Velkgen::CDirectDraw::DriverListBegin(); it != Velkgen::CDirectDraw::DriverListEnd();
             ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }

    static void SelectDisplay() {
        Velkgen::DDDriverInfo* driver = FindDriver("display");
        ASSERT_NE(driver, nullptr);
        Velkgen::CDirectDraw::Driver(*driver);
    }

private:
    Velkgen::CDirectDrawInit init_;
};

} // namespace display_testing
