#include "platform/library.h"

#include <gtest/gtest.h>

namespace {

int Seven() {
    return 7;
}
int Eight() {
    return 8;
}

class LibraryTest : public testing::Test {
protected:
    void TearDown() override {
        for (const char* name : {"Fake_A.DLL", "fake_b.dll"}) {
            // A handle comes from one more load; giving back two leaves one load fewer.
            while (platform::LibraryLoadCount(name) > 0) {
                platform::LibraryHandle h = platform::LoadLibrary(name);
                platform::FreeLibrary(h);
                platform::FreeLibrary(h);
            }
            // Removal is refused while loads remain, so this comes after the loop has brought the
            // count to 0.
            platform::UnregisterLibrary(name);
        }
    }
};

TEST_F(LibraryTest, NamesAreFoundWithoutRegardToCaseAndExportsByExactName) {
    ASSERT_TRUE(platform::RegisterLibrary("Fake_A.DLL", {platform::ExportOf("Seven", &Seven)}));
    for (const char* name : {"Fake_A.DLL", "fake_a.dll", "FAKE_A.DLL"}) {
        platform::LibraryHandle h = platform::LoadLibrary(name);
        ASSERT_NE(h, nullptr) << name;
        auto proc = platform::GetProcAddress(h, "Seven");
        ASSERT_NE(proc, nullptr);
        // The cast has to name Seven's own signature, since calling through any other function
        // type is undefined.
        EXPECT_EQ(platform::ProcAs<int (*)()>(proc)(), 7);
        EXPECT_EQ(platform::GetProcAddress(h, "seven"), nullptr);
        EXPECT_EQ(platform::GetProcAddress(h, "Eight"), nullptr);
        EXPECT_TRUE(platform::FreeLibrary(h));
    }
    // No extension is added: the name has to be the whole registered one, apart from case.
    EXPECT_EQ(platform::LoadLibrary("Fake_A"), nullptr);
    EXPECT_EQ(platform::LoadLibrary("Missing.DLL"), nullptr);
}

TEST_F(LibraryTest, LoadsAreCountedAndAFreedLibraryGivesNothing) {
    platform::RegisterLibrary("fake_b.dll", {platform::ExportOf("Eight", &Eight)});
    platform::LibraryHandle first = platform::LoadLibrary("FAKE_B.DLL");
    platform::LibraryHandle second = platform::LoadLibrary("fake_b.dll");
    EXPECT_EQ(first, second);
    EXPECT_EQ(platform::LibraryLoadCount("fake_b.dll"), 2);
    EXPECT_FALSE(platform::RegisterLibrary("fake_b.dll", {})) << "a loaded library keeps its exports";
    EXPECT_FALSE(platform::UnregisterLibrary("fake_b.dll"));
    // This takes the count from 2 to 1, so the export must still be found through the other
    // handle.
    EXPECT_TRUE(platform::FreeLibrary(first));
    EXPECT_NE(platform::GetProcAddress(second, "Eight"), nullptr);
    EXPECT_TRUE(platform::FreeLibrary(second));
    EXPECT_EQ(platform::LibraryLoadCount("fake_b.dll"), 0);
    EXPECT_FALSE(platform::FreeLibrary(second)) << "freeing more often than loading";
    EXPECT_EQ(platform::GetProcAddress(second, "Eight"), nullptr);
    EXPECT_FALSE(platform::FreeLibrary(nullptr));
    EXPECT_EQ(platform::GetProcAddress(nullptr, "Eight"), nullptr);
    EXPECT_TRUE(platform::UnregisterLibrary("FAKE_B.dll"));
    EXPECT_EQ(platform::LoadLibrary("fake_b.dll"), nullptr);
}

TEST_F(LibraryTest, ReRegisteringAnUnloadedLibraryReplacesItsExports) {
    platform::RegisterLibrary("Fake_A.DLL", {platform::ExportOf("Seven", &Seven)});
    // The new list replaces the old one whole, with no merging: Seven is gone afterwards although
    // nobody removed it.
    ASSERT_TRUE(platform::RegisterLibrary("fake_a.dll", {platform::ExportOf("Eight", &Eight)}));
    platform::LibraryHandle h = platform::LoadLibrary("Fake_A.DLL");
    EXPECT_EQ(platform::GetProcAddress(h, "Seven"), nullptr);
    EXPECT_NE(platform::GetProcAddress(h, "Eight"), nullptr);
    platform::FreeLibrary(h);
}

} // namespace
