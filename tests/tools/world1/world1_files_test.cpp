// A world built from a modder's own picture and sound files: each form a picture tool writes (ImageMagick
// writes them here) becomes a face the game reads as the picture it was, each WAV form a sound the game
// hears as the recording, and a file the builder cannot take is named with why at its line.
#include "engine/3d/surface.h"
#include "engine/base/disc.h"
#include "engine/base/file.h"
#include "engine/media/adpcm.h"
#include "engine/media/hnm.h"
#include "engine/media/hnm6_decoder.h"
#include "engine/scene/w512.h"
#include "game1/scene/tol_warp_faces.h"
#include "plugins/codec/codec.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/tools/world1/world1_docs.h"
#include "tools/apc/wav_writer.h"
#include "tools/hnm/picture.h"
#include "tools/picture_file/picture_file.h"
#include "tools/tga/tga_writer.h"
#include "tools/world1/world1.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Velkgen;
using HnmTool::RgbPicture;

constexpr int kSize = World1::kFaceSize;

// A picture whose every turn or flip shows: red grows to the right, green downward, and a bright block sits
// near the top-left corner.
RgbPicture SourcePicture() {
    RgbPicture picture(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = static_cast<std::uint8_t>(x / 2);
            p[1] = static_cast<std::uint8_t>(y / 2);
            p[2] = x >= 32 && x < 160 && y >= 48 && y < 112 ? 240 : 60;
        }
    return picture;
}

void Shell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The picture as ImageMagick reads the file, turned the way the file's rows are stored: the oracle. (Its
// pixels keep the stored order, the order being a tag of the picture.)
RgbPicture AsImageMagickReadsIt(const fs::path& file) {
    const fs::path ppm = file.string() + ".oracle.ppm";
    Shell("convert '" + file.string() + "' -auto-orient -alpha off -depth 8 '" + ppm.string() + "'");
    return HnmTool::ReadPpm(ppm.string());
}

// A 16-bit TGA (x1r5g5b5), which ImageMagick does not write, by the project's TGA writer.
void WriteTga16(const fs::path& path, const RgbPicture& source) {
    Tools::TgaPicture tga;
    tga.width = kSize;
    tga.height = kSize;
    tga.pixelDepth = 16;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const std::uint8_t* p = source.At(x, y);
            const auto value = static_cast<std::uint16_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3);
            tga.pixels.push_back(static_cast<std::uint8_t>(value));
            tga.pixels.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    Tools::WriteTgaFile(path.string(), tga);
}

struct PictureForm {
    const char* file;
    const char* options; // ImageMagick's, or null for the 16-bit writer
};

// Six forms, one a face: the same picture each time. ImageMagick writes a picture's rows in the order they
// have in memory, tagged as that order: a bottom-up file is written from the picture flipped.
constexpr std::array<PictureForm, 6> kForms = {{
    {"ft.jpg", "-quality 95 -sampling-factor 1x1"},
    {"bk.png", ""},
    {"up.tga", "-orient TopLeft"},                         // 24 bits, top-down
    {"dn.tga", "-flip -orient BottomLeft -compress RLE"},  // 24 bits, bottom-up, run-length
    {"lf.tga", "-alpha on -orient TopLeft -compress RLE"}, // 32 bits, top-down, run-length
    {"rt.tga", nullptr},                                   // 16 bits, bottom-up
}};

// The largest difference of a part between two pictures of one size, and the mean one.
struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference Compare(const RgbPicture& a, const RgbPicture& b) {
    Difference d;
    long total = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        const int one = std::abs(a.rgb[i] - b.rgb[i]);
        d.largest = std::max(d.largest, one);
        total += one;
    }
    d.mean = static_cast<double>(total) / static_cast<double>(a.rgb.size());
    return d;
}

RgbPicture FromFace(CSurface& face) {
    SurfaceLock lock(face, kSurfaceLockRead);
    RgbPicture picture(static_cast<int>(face.width), static_cast<int>(face.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            HnmTool::RgbFrom16(
                reinterpret_cast<const std::uint16_t*>(face.Row(static_cast<std::uint32_t>(y)))[x], 16,
                picture.At(x, y));
    return picture;
}

// The WAV forms: sox writes the plain format, the project's writer the extensible one (which sox writes only
// past 16 bits).
struct SoundForm {
    const char* file;
    const char* sox; // the sox command's words before the file, and after it; or null
    int bits;        // for the writer
    int channels;
};

constexpr std::array<SoundForm, 5> kSounds = {{
    {"mono16.wav", "-n -r 22050 -b 16 -c 1|synth 0.4 sine 440 vol 0.5", 0, 0},
    {"stereo16.wav", "-n -r 22050 -b 16 -c 2|synth 0.4 sine 440 sine 660 vol 0.5", 0, 0},
    {"mono8.wav", "-n -r 11025 -b 8 -c 1|synth 0.4 sine 300 vol 0.5", 0, 0},
    {"extensible16.wav", nullptr, 16, 2},
    {"extensible8.wav", nullptr, 8, 1},
}};

// A chord of 0.4 s, through the project's WAV writer, with a chunk it does not know before the samples.
void WriteExtensibleWav(const fs::path& path, int bits, int channels) {
    apc_tool::PcmSound pcm;
    pcm.rate = 22050;
    pcm.channels = channels;
    for (int n = 0; n < 8820; ++n)
        for (int c = 0; c < channels; ++c)
            pcm.samples.push_back(static_cast<std::int16_t>(
                std::lround(12000 * std::sin(2 * M_PI * (c == 0 ? 350.0 : 525.0) * n / 22050))));
    apc_tool::WavWriteOptions options;
    options.bits = bits;
    options.extensible = true;
    options.beforeData = {{"LIST", {'I', 'N', 'F', 'O'}}};
    testing_files::WriteFile(path, [&] {
        const std::vector<std::uint8_t> bytes = apc_tool::WriteWav(pcm, options);
        return std::string(bytes.begin(), bytes.end());
    }());
}

void WriteSound(const fs::path& folder, const SoundForm& form) {
    if (form.sox == nullptr) {
        WriteExtensibleWav(folder / form.file, form.bits, form.channels);
        return;
    }
    const std::string words = form.sox;
    const std::size_t bar = words.find('|');
    Shell("sox " + words.substr(0, bar) + " '" + (folder / form.file).string() + "' " +
          words.substr(bar + 1));
}

// The recording as sox reads it: its rate, channels and 16-bit samples.
apc_tool::PcmSound AsSoxReadsIt(const fs::path& wav) {
    const fs::path raw = wav.string() + ".raw", rate = wav.string() + ".rate",
                   channels = wav.string() + ".channels";
    Shell("sox '" + wav.string() + "' -t raw -e signed-integer -b 16 '" + raw.string() + "'");
    Shell("soxi -r '" + wav.string() + "' > '" + rate.string() + "'");
    Shell("soxi -c '" + wav.string() + "' > '" + channels.string() + "'");
    apc_tool::PcmSound pcm;
    pcm.rate = static_cast<std::uint32_t>(std::stoul(testing_files::ReadFile(rate)));
    pcm.channels = std::stoi(testing_files::ReadFile(channels));
    const std::string bytes = testing_files::ReadFile(raw);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        pcm.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                        static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    return pcm;
}

// The APC file as the game's decoder gives it out.
apc_tool::PcmSound Decoded(const std::string& apc) {
    apc_tool::PcmSound pcm;
    int size = 0, rate = 0, stereo = 0;
    EXPECT_EQ(Adpcm_GetPcmSize(apc.data(), apc.size(), &size, &rate, &stereo), 0);
    pcm.rate = static_cast<std::uint32_t>(rate);
    pcm.channels = stereo + 1;
    pcm.samples.resize(static_cast<std::size_t>(size) / 2);
    EXPECT_EQ(Adpcm_DecodeBuffer(apc.data(), apc.size(), pcm.samples.data(), static_cast<std::size_t>(size)),
              0);
    return pcm;
}

// A video's frames, one a form: a picture that moves from frame to frame, and shows a flip.
constexpr std::array<const char*, 3> kFrames = {"frame1.png", "frame2.jpg", "frame3.tga"};

RgbPicture VideoFrame(int k) {
    RgbPicture picture(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = static_cast<std::uint8_t>(x * 255 / 639);
            p[1] = static_cast<std::uint8_t>(y * 255 / 479);
            p[2] = x >= 100 + 150 * k && x < 200 + 150 * k && y >= 60 && y < 160 ? 250 : 40;
        }
    return picture;
}

// An equirectangular panorama whose colour is its direction: red ahead, green to the right, blue up (128
// each for none, 228 for all).
constexpr int kPanoramaHeight = 512;

RgbPicture DirectionPanorama() {
    RgbPicture picture(2 * kPanoramaHeight, kPanoramaHeight);
    for (int j = 0; j < picture.height; ++j)
        for (int i = 0; i < picture.width; ++i) {
            const double longitude = ((i + 0.5) / picture.width - 0.5) * 2 * M_PI;
            const double latitude = (0.5 - (j + 0.5) / picture.height) * M_PI;
            std::uint8_t* p = picture.At(i, j);
            p[0] =
                static_cast<std::uint8_t>(std::lround(128 + 100 * std::cos(latitude) * std::cos(longitude)));
            p[1] =
                static_cast<std::uint8_t>(std::lround(128 + 100 * std::cos(latitude) * std::sin(longitude)));
            p[2] = static_cast<std::uint8_t>(std::lround(128 + 100 * std::sin(latitude)));
        }
    return picture;
}

class World1FilesTest : public base_testing::BaseTest {
protected:
    static fs::path Data() { return Folder() / "data"; }
    static fs::path Out() { return Folder() / "out"; }
    static const fs::path& Folder() {
        static testing_files::TempFolder folder;
        return folder.Path();
    }

    // The six forms, written once, and the world that takes them as a view of TGA faces and as a panorama.
    static void SetUpTestSuite() {
        const RgbPicture source = SourcePicture();
        fs::create_directories(Data());
        const fs::path ppm = Data() / "source.ppm";
        HnmTool::WritePpm(ppm.string(), source);
        for (const PictureForm& form : kForms) {
            if (form.options == nullptr)
                WriteTga16(Data() / form.file, source);
            else
                Shell("convert '" + ppm.string() + "' " + form.options + " '" +
                      (Data() / form.file).string() + "'");
        }
        std::string world = "scene A.wam a.wam.txt\n";
        for (const char* view : {"tgaview tv0093.hnm 1 a.wam.txt\n", "view tv0002.hnm 1 a.wam.txt\n"}) {
            world += view;
            for (std::size_t k = 0; k < 6; ++k)
                world += std::string("facefile ") + World1::kFaceCodes[k] + " " + kForms[k].file + "\n";
        }
        for (const SoundForm& form : kSounds) {
            WriteSound(Data(), form);
            world += std::string("soundfile 1 apc ") +
                     fs::path(form.file).replace_extension(".apc").string() + " " + form.file + "\n";
        }
        HnmTool::WritePpm((Data() / "pano.ppm").string(), DirectionPanorama());
        Shell("convert '" + (Data() / "pano.ppm").string() + "' '" + (Data() / "pano.png").string() + "'");
        world += "tgaview tv0094.hnm 1 a.wam.txt\npanoramafile pano.png\n";
        fs::create_directories(Data() / "movie");
        for (std::size_t k = 0; k < kFrames.size(); ++k) {
            const fs::path frame = Data() / ("frame" + std::to_string(k) + ".ppm");
            HnmTool::WritePpm(frame.string(), VideoFrame(static_cast<int>(k)));
            Shell("convert '" + frame.string() + "' " + (k == 2 ? "-flip -orient BottomLeft " : "") + "'" +
                  (Data() / "movie" / kFrames[k]).string() + "'");
        }
        world += "videofile 1 cine012.hnm movie\n";
        testing_files::WriteFile(Data() / "Menu.txt", world1_docs::MenuText());
        Shell("convert '" + (Data() / "frame1.ppm").string() + "' '" + (Data() / "main.png").string() + "'");
        world += "menus Menu.txt\npagefile F_Main.tga main.png\n";
        testing_files::WriteFile(Data() / "world.txt", world);
        testing_files::WriteFile(
            Data() / "a.wam.txt",
            "lieu COUR 1\nvue tv0002.hnm 2 0 0 0\nvue tv0093.hnm 93 0 0 0\nvue tv0094.hnm 94 0 0 0\nend\n");
        World1::BuildWorld(Data(), Out());
    }

    void SetUp() override {
        mounted_.emplace(platform::kDiscDrivesVariable, world1_docs::DiscDrives(Out()));
        BaseTest::SetUp();
        ASSERT_TRUE(TolCD_ScanDrives());
        ASSERT_TRUE(TolCD_IdentifyDiscs());
        TolCD_SelectAnyDisc();
        for (CSystemMemorySurface& face : faces_)
            face.Create(kTolWarpFaceSize, kTolWarpFaceSize, CPixelFormat().SetNamed(kFormatR5G6B5));
    }

    std::array<CSystemMemorySurface, 6> faces_;
    std::optional<testing_files::ScopedEnvironment> mounted_;
};

// The TGA faces keep every pixel, but for the game's 16-bit faces; the panorama's faces are JPEG pictures.
TEST_F(World1FilesTest, EachPictureFormIsTheFaceTheGameReads) {
    // The oracle sees each lossless form as the source itself.
    for (std::size_t k = 1; k < 6; ++k)
        EXPECT_EQ(Compare(AsImageMagickReadsIt(Data() / kForms[k].file), SourcePicture()).largest,
                  k == 5 ? 7 : 0)
            << kForms[k].file;
    const std::string tgaView = TolFile_GetPathWarp("tv0093.hnm");
    for (std::size_t k = 0; k < 6; ++k) {
        ASSERT_TRUE(TolWarp_LoadTga(TolWarp_FaceTgaName(tgaView, World1::kFaceCodes[k]), &faces_[k]))
            << kForms[k].file;
        const Difference d = Compare(FromFace(faces_[k]), AsImageMagickReadsIt(Data() / kForms[k].file));
        EXPECT_LE(d.largest, 8) << kForms[k].file << " as a TGA face";
    }
    Codec_RegisterBuiltIn();
    CSurface* pointers[6] = {};
    for (std::size_t k = 0; k < 6; ++k)
        pointers[k] = &faces_[k];
    ASSERT_TRUE(TolW512_Load(pointers, TolFile_GetPathWarp("tv0002.hnm")));
    for (std::size_t k = 0; k < 6; ++k) {
        const Difference d = Compare(FromFace(faces_[k]), AsImageMagickReadsIt(Data() / kForms[k].file));
        EXPECT_LE(d.mean, 5.0) << kForms[k].file << " in the panorama";
    }
    TolW512_End();
    for (const std::string& line : base_testing::Lines(TakeStream()))
        ADD_FAILURE() << line;
}

// Each recording is heard as itself: the rate, the channels and every sample, within what ADPCM's steps
// lose (a few per cent of the signal).
TEST_F(World1FilesTest, EachWavFormIsTheSoundTheGameHears) {
    ASSERT_EQ(Adpcm_Init(Adpcm_VersionOf()), 0);
    for (const SoundForm& form : kSounds) {
        const apc_tool::PcmSound source = AsSoxReadsIt(Data() / form.file);
        const apc_tool::PcmSound heard = Decoded(testing_files::ReadFile(
            Out() / "disc1/datas_t2/apc" / fs::path(form.file).replace_extension(".apc")));
        EXPECT_EQ(heard.rate, source.rate) << form.file;
        EXPECT_EQ(heard.channels, source.channels) << form.file;
        ASSERT_EQ(heard.samples.size(), source.samples.size()) << form.file;
        double signal = 0, noise = 0;
        for (std::size_t i = 0; i < source.samples.size(); ++i) {
            signal += std::pow(source.samples[i], 2);
            noise += std::pow(heard.samples[i] - source.samples[i], 2);
        }
        EXPECT_GT(signal, 0) << form.file;
        EXPECT_LT(std::sqrt(noise / signal), 0.05) << form.file;
    }
}

// The lines before the refused one: a view with a face, or none.
constexpr const char* kBeforeFace =
    "scene A.wam a.wam.txt\n\ntgaview tv0093.hnm 1 a.wam.txt\nface ft 1 2 3 A\n";
constexpr const char* kBeforeSound = "scene A.wam a.wam.txt\n\n# a modder's recording\n\n";
constexpr const char* kBeforePanorama = "scene A.wam a.wam.txt\n\n\nview tv0093.hnm 1 a.wam.txt\n";
constexpr const char* kBeforePage = "scene A.wam a.wam.txt\n\n\nmenus Menu.txt\n";
constexpr const char* kBeforeCreditsPage = "scene A.wam a.wam.txt\n\n\ncredits 3\n";

// Each face of a view cut from a panorama shows what lies in its direction: the colour of every pixel is
// the direction through it.
TEST_F(World1FilesTest, TheFacesOfAPanoramaLookWhereTheyFace) {
    const std::string view = TolFile_GetPathWarp("tv0094.hnm");
    for (std::size_t k = 0; k < 6; ++k) {
        ASSERT_TRUE(TolWarp_LoadTga(TolWarp_FaceTgaName(view, World1::kFaceCodes[k]), &faces_[k]));
        const RgbPicture shown = FromFace(faces_[k]);
        RgbPicture expected(kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const World1::Direction d =
                    World1::FaceDirection(static_cast<int>(k), (x + 0.5) / kSize, (y + 0.5) / kSize);
                const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                std::uint8_t* p = expected.At(x, y);
                p[0] = static_cast<std::uint8_t>(std::lround(128 + 100 * d.z / length));
                p[1] = static_cast<std::uint8_t>(std::lround(128 + 100 * d.x / length));
                p[2] = static_cast<std::uint8_t>(std::lround(128 - 100 * d.y / length));
            }
        EXPECT_LE(Compare(shown, expected).largest, 10) << World1::kFaceCodes[k];
    }
}

// A page's background is the picture given for it, whatever the case of its name.
TEST_F(World1FilesTest, APageBackgroundIsThePictureGiven) {
    const RgbPicture shown = Tools::ReadPictureFile(Out() / "install/spr/menu/f_main.tga");
    const RgbPicture given = AsImageMagickReadsIt(Data() / "main.png");
    ASSERT_EQ(shown.width, given.width);
    ASSERT_EQ(shown.height, given.height);
    EXPECT_EQ(Compare(shown, given).largest, 0);
    // The file the game finds, not a second one beside it.
    EXPECT_FALSE(fs::exists(Out() / "install/spr/menu/F_Main.tga"));
}

// The video of picture files plays them in the order of their names.
TEST_F(World1FilesTest, AVideoOfPictureFilesShowsThemInTurn) {
    Hnm6_Init16();
    TolFileHandle file = TolFile_Open(TolFile_GetPathHnm("cine012.hnm"), kTolFileRead);
    ASSERT_NE(file, nullptr);
    TolHnm_Header header;
    ASSERT_EQ(TolFile_Read(file, header.bytes.data(), TolHnm_Header::kSize), TolHnm_Header::kSize);
    EXPECT_EQ(header.FrameCount(), kFrames.size());
    std::vector<std::uint16_t> previous(640 * 480), current(640 * 480);
    std::size_t decoded = 0;
    while (Ubb_ReadBlock(file, "world1") > 0 && decoded < kFrames.size()) {
        const TolHnm_Chunks chunks = TolHnm_ParseBufferedBlock();
        ASSERT_TRUE(chunks.image) << decoded;
        ASSERT_EQ(Hnm6_DecodeFrame(chunks.image.data, chunks.image.size, previous.data(), current.data()), 0);
        previous.swap(current);
        const RgbPicture shown = HnmTool::PictureFrom16(previous.data(), 640, 480, 16);
        EXPECT_GT(HnmTool::Psnr(shown, AsImageMagickReadsIt(Data() / "movie" / kFrames[decoded])), 28.0)
            << kFrames[decoded];
        ++decoded;
    }
    TolFile_Close(file);
    EXPECT_EQ(decoded, kFrames.size());
}

struct RefusedFile {
    const char* name;
    const char* item; // the line, its file's name last
    const char* file;
    const char* command; // a shell command that writes the file, given its name after the last word, or null
    std::string bytes;   // else the file's bytes, when it is to be there
    const char* error;   // the start of the error, after "FILE:LINE: error: "
};

class World1RefusedFiles : public testing::TestWithParam<RefusedFile> {
protected:
    testing_files::TempFolder folder_;
};

// The build stops at the line, naming the file and why, in the form editors jump to.
TEST_P(World1RefusedFiles, AreNamedAtTheirLine) {
    const RefusedFile& c = GetParam();
    const fs::path data = folder_.Path() / "data";
    fs::create_directories(data);
    if (c.command != nullptr)
        Shell(std::string(c.command) + " '" + (data / c.file).string() + "'");
    else if (!c.bytes.empty())
        testing_files::WriteFile(data / c.file, c.bytes);
    const std::string item = c.item;
    const char* before = item.starts_with("panoramafile")      ? kBeforePanorama
                         : item.starts_with("facefile")        ? kBeforeFace
                         : item.starts_with("pagefile f_cred") ? kBeforeCreditsPage
                         : item.starts_with("pagefile")        ? kBeforePage
                                                               : kBeforeSound;
    testing_files::WriteFile(data / "world.txt", before + item + " " + c.file + "\n");
    testing_files::WriteFile(data / "Menu.txt", world1_docs::MenuText());
    testing_files::WriteFile(data / "a.wam.txt", "lieu COUR 1\nvue tv0093.hnm 93 0 0 0\nend\n");
    try {
        World1::BuildWorld(data, folder_.Path() / "out");
        ADD_FAILURE() << "built";
    } catch (const World1::DescriptionFaults& e) {
        const std::string expected = (data / "world.txt").string() + ":5: error: " + c.error;
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    World1, World1RefusedFiles,
    testing::Values(
        RefusedFile{"face size", "facefile bk", "small.png", "convert -size 256x128 xc:gray", "",
                    "the face picture small.png is 256 x 128 pixels: a face is 512 x 512"},
        // Refused before the pixels are given memory: a few bytes of header may claim any size (here a
        // picture of 2 x 2 whose frame header says 2 x 17000).
        RefusedFile{
            "JPEG too large", "facefile bk", "large.jpg",
            R"(sh -c 'convert -size 2x2 xc:gray -strip "$0" &&)"
            R"( at=$(LC_ALL=C grep -obUaP "\xff\xc0" "$0" | head -1 | cut -d: -f1) &&)"
            R"( printf "\102\150\0\2" | dd of="$0" bs=1 seek=$((at + 5)) conv=notrunc status=none')",
            "",
            "the face picture large.jpg is 2 x 17000 pixels, more than the 16384 a side that a picture "
            "may have"},
        // Run-length, 17000 x 1, over as many bytes as that could take.
        RefusedFile{"TGA too large", "facefile bk", "large.tga", nullptr,
                    std::string("\0\0\x0a\0\0\0\0\0\0\0\0\0\x68\x42\x01\0\x18\0", 18) +
                        std::string(600, '\0'),
                    "the face picture large.tga is 17000 x 1 pixels, more than the 16384"},
        RefusedFile{
            "panorama not twice as wide", "panoramafile", "pano.png", "convert -size 600x400 xc:gray", "",
            "the panorama pano.png is 600 x 400 pixels: an equirectangular panorama is twice as wide as "
            "high"},
        RefusedFile{"face missing", "facefile bk", "absent.jpg", nullptr, "",
                    "the face picture absent.jpg cannot be taken: there is no such file"},
        RefusedFile{"face a folder", "facefile bk", "art.jpg", "mkdir", "",
                    "the face picture art.jpg cannot be taken: it is a folder, not a file"},
        RefusedFile{"face not a picture", "facefile bk", "face.png", nullptr, "a face",
                    "the face picture face.png is not a JPEG or PNG picture"},
        RefusedFile{"broken PNG", "facefile bk", "broken.png", nullptr, "\x89PNG\r\n\x1a\nIHDR",
                    "the face picture broken.png is not a PNG picture libpng can read: "},
        RefusedFile{
            "JPEG cut short", "facefile bk", "short.jpg",
            "convert -size 512x512 gradient: jpg:- | head -c 3000 >", "",
            "the face picture short.jpg is not a JPEG picture libjpeg can read: Premature end of JPEG file"},
        RefusedFile{"broken JPEG", "facefile bk", "broken.jpg", nullptr, "\xff\xd8\xff\xe0",
                    "the face picture broken.jpg is not a JPEG picture libjpeg can read: "},
        // A header of 2 x 2 pixels of 24 bits over 3 bytes of them.
        RefusedFile{"short TGA", "facefile bk", "short.tga", nullptr,
                    std::string("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\x18\0\1\2\3", 21),
                    "the face picture short.tga is not a TGA picture the game's reader takes: "},
        RefusedFile{"video frame size", "videofile 1 cine012.hnm", "frames",
                    R"(sh -c 'mkdir "$0" && convert -size 320x240 xc:gray "$0/a.png"')", "",
                    "the video frame frames/a.png is 320 x 240 pixels: a frame is 640 x 480"},
        RefusedFile{"video frames missing", "videofile 1 cine012.hnm", "frames", nullptr, "",
                    "the video's frames frames are not a folder"},
        RefusedFile{"page size", "pagefile f_main.tga", "main.png", "convert -size 512x512 xc:gray", "",
                    "the page picture main.png is 512 x 512 pixels: the background f_main.tga is 640 x 480"},
        RefusedFile{"page not written", "pagefile f_nulle.tga", "main.png", "convert -size 640x480 xc:gray",
                    "",
                    "f_nulle.tga is not a page background that the line 4 writes: f_player.tga, f_main.tga, "
                    "f_option.tga, f_son.tga, f_load.tga"},
        RefusedFile{
            "credits page not written", "pagefile f_cred04.tga", "cred.png", "convert -size 640x480 xc:gray",
            "",
            "f_cred04.tga is not a page background that the line 4 writes: f_cred01.tga, f_cred02.tga, "
            "f_cred03.tga"},
        RefusedFile{"sound missing", "soundfile 1 apc a.apc", "absent.wav", nullptr, "",
                    "the sound absent.wav cannot be taken: there is no such file"},
        RefusedFile{"sound of floats", "soundfile 1 apc a.apc", "float.wav",
                    "sox -n -r 22050 -b 32 -e floating-point -t wav - synth 0.1 sine 300 >", "",
                    "the sound float.wav: \"fmt \" chunk at byte 12: format 3 is not PCM"},
        RefusedFile{
            "sound of 24 bits", "soundfile 1 apc a.apc", "deep.wav",
            "sox -n -r 22050 -b 24 -t wav - synth 0.1 sine 300 >", "",
            "the sound deep.wav: \"fmt \" chunk at byte 12: 1 channel of 24 bits: only mono or stereo "
            "of 8 or 16 bits"},
        RefusedFile{"sound not a WAV", "soundfile 1 apc a.apc", "voice.wav", nullptr, "ID3",
                    "the sound voice.wav: RIFF header at byte 0: not a RIFF WAVE file"}),
    [](const testing::TestParamInfo<RefusedFile>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The docs' example: its art made by its commands, its descriptions as the docs give them.
struct DocExample {
    std::string commands;
    std::vector<std::pair<std::string, std::string>> files; // name, text
    std::string text;                                       // the section's words, one space apart
};

DocExample ModderFilesExample() {
    DocExample example;
    std::string named;
    for (const world1_docs::Block& block : world1_docs::SectionBlocks(
             testing_files::ReadFile(fs::path(VELKGEN_SOURCE_FOLDER) / "docs/world1.md"),
             "## A modder's own pictures and sounds")) {
        std::istringstream words(block.before);
        for (std::string word; words >> word;) {
            example.text += word + " ";
            if (word.size() > 2 && word.front() == '`' && word.find(".txt`") != std::string::npos)
                named = word.substr(1, word.find('`', 1) - 1);
        }
        if (block.language == "sh")
            example.commands += block.text;
        else
            example.files.emplace_back(named, block.text);
    }
    return example;
}

class World1DocsExample : public testing::Test {
protected:
    fs::path World() const { return folder_.Path() / "cloches"; }

    void Write(const DocExample& example) const {
        fs::create_directories(World());
        testing_files::WriteFile(World() / "make-art.sh", example.commands);
        Shell("cd '" + World().string() + "' && sh -e make-art.sh");
        for (const auto& [name, text] : example.files)
            testing_files::WriteFile(World() / name, text);
    }

    testing_files::TempFolder folder_;
};

// The example builds without a word, writing what the docs say; the picture of the wrong size that the docs
// quote is refused as they quote it.
TEST_F(World1DocsExample, BuildsFromTheModdersFiles) {
    const DocExample example = ModderFilesExample();
    ASSERT_EQ(example.files.size(), 2u);
    EXPECT_EQ(example.files[0].first, "cloches.wam.txt");
    EXPECT_EQ(example.files[1].first, "world.txt");
    Write(example);
    std::vector<std::string> warnings;
    World1::BuildWorld(World(), folder_.Path() / "out", &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    for (const char* file :
         {"disc1/datas_t2/warp/cl0001.hnm", "disc1/datas_t2/apc/cloche.apc", "disc1/datas_t2/apc/cine030.apc",
          "disc1/datas_t2/hnm/cine030.hnm", "install/spr/menu/f_cred01.tga"})
        EXPECT_TRUE(fs::is_regular_file(folder_.Path() / "out" / file)) << file;

    Shell("convert -size 640x480 xc:gray '" + (World() / "art/ft.jpg").string() + "'");
    const std::string quoted =
        "world.txt:3: error: the face picture art/ft.jpg is 640 x 480 pixels: a face is 512 x 512";
    EXPECT_NE(example.text.find("mods/cloches/" + quoted), std::string::npos);
    try {
        World1::BuildWorld(World(), folder_.Path() / "out");
        ADD_FAILURE() << "built";
    } catch (const World1::DescriptionFaults& e) {
        EXPECT_EQ(e.what(), (World() / quoted).string());
    }
}

} // namespace
