// A fixture for the 3D layer: the base services' fixture with data disc 1 in a drive, empty registries and
// camera list, 5-6-5 textures, and helpers that write databases and pictures into the 3D folders.
#pragma once

#include "engine/3d/db_records.h"
#include "engine/base/disc.h"
#include "engine/base/file.h"
#include "engine/base/paths.h"
#include "engine/pipeline/rasterizer.h"
#include "engine/tol3d/tol3d.h"
#include "platform/disc_drives.h"
#include "tests/engine/base/base_fixture.h"
#include "tools/db/db_description.h"
#include "tools/db/db_shapes.h"
#include "tools/db/db_writer.h"
#include "tools/tga/tga_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tol3d_testing {

using namespace Velkgen;

inline CPixelFormat Named(std::uint32_t id) {
    return CPixelFormat().SetNamed(id);
}

class Tol3DTest : public base_testing::BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        drive_ = folder_ / "drive";
        std::filesystem::create_directories(drive_ + "/Datas_T2/SPF");
        std::filesystem::create_directories(drive_ + "/Datas_T2/3D/dial");
        testing_files::WriteFile(drive_ + "/Datas_T2/SPF/" + kTolDiscMarkers[0], "m");
        mounted_.emplace(platform::kDiscDrivesVariable, drive_ + ":");
        ASSERT_TRUE(TolCD_ScanDrives());
        TolCD_SelectAnyDisc();
        Tol3D_clear_all_databases();
        Tol3D_Cameras().clear();
        Tol3D_SharedDataBase().Clear();
        Tol3D_CurrentCamera = nullptr;
        Tol3D_CameraIndex = 0;
        Tol3D_TextureFormat = Named(kFormatR5G6B5);
        previousDepthBits_ = rasterizerTR.zBufferDepthBits;
        TakeStream();
        NewLogLines();
    }

    void TearDown() override {
        Tol3D_clear_all_databases();
        Tol3D_Cameras().clear();
        rasterizerTR.zBufferDepthBits = previousDepthBits_;
        mounted_.reset();
        BaseTest::TearDown();
    }

    // A file of the DB folder (datas_t2\3d\dial\ while no sub-folder is set).
    static std::string DbPath(const std::string& name) { return TolFile_GetPathDB(name); }

    static void Put(const std::string& dataPath, const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(TolFile_Save(dataPath, bytes.data(), static_cast<std::uint32_t>(bytes.size())))
            << dataPath;
    }

    // A database from the description language, written into the DB folder; returns its path.
    static std::string PutDescription(const std::string& name, const std::string& description) {
        const Tools::DbDescriptionResult db = Tools::BuildDbFromDescription(description);
        EXPECT_TRUE(db.ok) << db.error;
        Put(DbPath(name), db.bytes);
        return DbPath(name);
    }

    static std::string PutDb(const std::string& name, const Tools::DbFile& file) {
        Put(DbPath(name), Tools::WriteDbFile(file).bytes);
        return DbPath(name);
    }

    static void PutTga(const std::string& name, const Tools::TgaPicture& picture) {
        Put(DbPath(name), Tools::EncodeTga(picture));
    }

    // Warnings logged since the last call, without their frame.
    std::vector<std::string> NewWarnings() {
        std::vector<std::string> warnings;
        for (const std::string& line : NewLogLines()) {
            const std::string open = "<<< erreur : ", close = " >>>";
            if (line.starts_with(open) && line.ends_with(close))
                warnings.push_back(line.substr(open.size(), line.size() - open.size() - close.size()));
        }
        return warnings;
    }

    std::string drive_;
    std::optional<testing_files::ScopedEnvironment> mounted_;
    std::uint32_t previousDepthBits_ = 0;
};

// A 24-bit true-colour picture of one colour (0xRRGGBB).
inline Tools::TgaPicture Plain(int width, int height, std::uint32_t colour) {
    Tools::TgaPicture p;
    p.width = static_cast<std::uint16_t>(width);
    p.height = static_cast<std::uint16_t>(height);
    for (int i = 0; i < width * height; ++i) {
        p.pixels.push_back(static_cast<std::uint8_t>(colour));
        p.pixels.push_back(static_cast<std::uint8_t>(colour >> 8));
        p.pixels.push_back(static_cast<std::uint8_t>(colour >> 16));
    }
    return p;
}

} // namespace tol3d_testing
