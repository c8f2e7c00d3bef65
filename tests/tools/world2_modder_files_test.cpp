// A modder's own pictures and sounds in the second world: faces given as files of the forms picture tools
// write are built into the game's TGA faces, which the game's own reader draws as the source picture
// (ImageMagick writes the sources and reads them back as the oracle); WAV files become APC files heard as
// their source (sox writes and reads the sources); a file the builder cannot take is refused at its line
// of the world's list.
#include "engine/media/adpcm.h"
#include "engine/media/hnm6_decoder.h"
#include "engine/media/spw_directory.h"
#include "game2/core/tga_pixels.h"
#include "game2/movie/movie_codes.h"
#include "game2/movie/movie_header.h"
#include "game2/scenes/jpeg.h"
#include "game2/scenes/picture.h"
#include "tests/platform/temp_folder.h"
#include "tools/apc/wav_writer.h"
#include "tools/hnm/picture.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_list.h"
#include "tools/world2/world2_menus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace world2_modder_files {

using Rgb = Velkgen::HnmTool::RgbPicture;

void Shell(const std::string& command) {
    ASSERT_EQ(std::system((command + " 2>&1").c_str()), 0) << command;
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// ImageMagick's convert: the options (a source file, or a picture it draws) into the file.
void Convert(const std::string& options, const fs::path& to) {
    Shell("convert " + options + " " + Quoted(to));
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WritePpm(const fs::path& path, const Rgb& picture) {
    Velkgen::HnmTool::WritePpm(path.string(), picture);
}

// The files as ImageMagick reads them, turned as their TGA descriptors say (ImageMagick keeps the stored
// order otherwise): one process reads them all, each written out and let go before the next.
std::vector<Rgb> Oracles(const std::vector<fs::path>& files) {
    std::string command = "convert";
    for (const fs::path& file : files)
        command += " " + Quoted(file) +
                   " -auto-orient -depth 8 -alpha off -write ppm:" + Quoted(file.string() + ".oracle.ppm") +
                   " +delete";
    Shell(command + " -size 1x1 xc:black ppm:/dev/null");
    std::vector<Rgb> pictures;
    for (const fs::path& file : files)
        pictures.push_back(Velkgen::HnmTool::ReadPpm(file.string() + ".oracle.ppm"));
    return pictures;
}

Rgb Oracle(const fs::path& file) {
    return Oracles({file}).front();
}

// The face as the game's own TGA reader takes it: rows top first, blue green red.
Rgb GameFace(const fs::path& tga) {
    std::int32_t width = 0, height = 0, bits = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
    Rgb face;
    EXPECT_TRUE(LoadTgaPixels(tga.string().c_str(), width, height, bits, bytes)) << tga;
    EXPECT_EQ(bits, 24);
    face.width = width;
    face.height = height;
    for (std::size_t i = 0; bytes && i < static_cast<std::size_t>(width) * height * 3; i += 3)
        face.rgb.insert(face.rgb.end(), {bytes[i + 2], bytes[i + 1], bytes[i]});
    return face;
}

// A picture whose every row and column differ, so that a face turned or flipped shows.
Rgb Pattern(int width, int height, int seed) {
    Rgb picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            p[2] = static_cast<std::uint8_t>((x < width / 3) * 200 + seed * 9);
        }
    }
    return picture;
}

Rgb Pattern(int size, int seed) {
    return Pattern(size, size, seed);
}

// The game's 16-bit pixels widened back to 8 bits a component.
Rgb Widened(const std::uint16_t* pixels, int width, int height) {
    Rgb picture(width, height);
    picture.rgb.clear();
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height); ++i) {
        const std::uint16_t p = pixels[i];
        picture.rgb.insert(picture.rgb.end(), {static_cast<std::uint8_t>((p >> 11) << 3),
                                               static_cast<std::uint8_t>(((p >> 5) & 63) << 2),
                                               static_cast<std::uint8_t>((p & 31) << 3)});
    }
    return picture;
}

// The mean of the components' differences, in hundredths.
int MeanDifference(const Rgb& a, const Rgb& b) {
    long total = 0;
    for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i)
        total += std::abs(a.rgb[i] - b.rgb[i]);
    return static_cast<int>(total * 100 / static_cast<long>(std::max<std::size_t>(a.rgb.size(), 1)));
}

int LargestDifference(const Rgb& a, const Rgb& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i)
        largest = std::max(largest, std::abs(a.rgb[i] - b.rgb[i]));
    return largest;
}

// A world of one list, built by the list's items alone.
void BuildList(const fs::path& descriptions, const std::string& list, const fs::path& disc) {
    std::ofstream(descriptions / "world.txt", std::ios::binary) << list;
    const Velkgen::World2::ListedWorld world = Velkgen::World2::ReadWorldList(descriptions);
    fs::create_directories(disc / "Data" / "Warp");
    Velkgen::World2::WriteListedItems(world, descriptions / "game", disc);
}

std::string ListError(const fs::path& descriptions, const std::string& list) {
    std::ofstream(descriptions / "world.txt", std::ios::binary) << list;
    try {
        Velkgen::World2::ReadWorldList(descriptions);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

// The item, on the list's second line, is refused with an error that starts with the text.
void ExpectRefused(const fs::path& descriptions, const std::string& item, const std::string& start) {
    SCOPED_TRACE(item);
    const std::string error = ListError(descriptions, "# an item\n" + item + "\n");
    const std::string lead = (descriptions / "world.txt").string() + ":2: error: ";
    EXPECT_EQ(error.substr(0, lead.size() + start.size()), lead + start);
}

TEST(World2ModderFiles, FacesOfEveryPictureFormAreDrawnAsTheirSource) {
    const struct {
        const char* name;
        const char* options; // ImageMagick's, writing the file from the source picture
        int tolerance;
        bool source; // the file holds the source picture as it stands (ImageMagick writes a bottom-up TGA
                     // with the rows in the source's order, so it holds the source upside down)
    } kForms[] = {
        {"jpeg.jpg", "-quality 95", 12, false},
        {"png24.png", "", 0, true},
        {"png32.png", "-alpha on -type TrueColorAlpha", 0, true},
        {"bottomup24.tga", "-orient BottomLeft", 0, false},
        {"topdown24.tga", "-orient TopLeft", 0, true},
        {"bottomup32.tga", "-alpha on -type TrueColorAlpha", 0, false},
        {"topdown32rle.tga", "-orient TopLeft -compress RLE -alpha on -type TrueColorAlpha", 0, true},
        {"bottomup24rle.tga", "-compress RLE", 0, false},
        {"topdown8mapped.tga", "-orient TopLeft -type Palette", 0, false},
    };
    testing_files::TempFolder folder;
    const fs::path descriptions = folder.Path();
    std::string list;
    std::vector<std::string> codes;
    std::vector<fs::path> files;
    for (std::size_t n = 0; n < std::size(kForms); ++n) {
        // Six faces of the form, each its own picture, written by one process: each face read, written
        // with the form's options and let go, the last written as the command's output.
        const std::string code = "F" + std::string(1, static_cast<char>('A' + n)) + "0001";
        codes.push_back(code);
        list += "viewfiles " + code + " tga";
        std::string faces;
        for (int face = 0; face < 6; ++face) {
            const std::string name = std::to_string(face) + kForms[n].name;
            const fs::path source = descriptions / (name + ".ppm");
            WritePpm(source, Pattern(32, face));
            faces += Quoted(source) + " " + kForms[n].options;
            if (face < 5)
                faces += " -write " + Quoted(descriptions / name) + " +delete ";
            files.push_back(descriptions / name);
            list += " " + name;
        }
        Convert(faces, files.back());
        list += "\n";
    }
    const fs::path disc = descriptions / "disc";
    BuildList(descriptions, list, disc);
    const std::vector<Rgb> oracles = Oracles(files);
    constexpr const char* kCodes[6] = {"ft", "bk", "up", "dn", "lf", "rt"};
    for (std::size_t n = 0; n < std::size(kForms); ++n) {
        for (int face = 0; face < 6; ++face) {
            SCOPED_TRACE(std::string(kForms[n].name) + " face " + kCodes[face]);
            const fs::path built =
                disc / "Data" / "Warp" / (codes[n].substr(0, 2) + kCodes[face] + codes[n].substr(2) + ".tga");
            // Stored bottom-up with the descriptor clear, as the game takes every TGA.
            std::ifstream in(built, std::ios::binary);
            char header[18] = {};
            in.read(header, 18);
            EXPECT_EQ(header[17], 0);
            const Rgb& expected = oracles[n * 6 + static_cast<std::size_t>(face)];
            const Rgb face_ = GameFace(built);
            ASSERT_EQ(face_.width, expected.width);
            ASSERT_EQ(face_.height, expected.height);
            EXPECT_LE(LargestDifference(face_, expected), kForms[n].tolerance);
            if (kForms[n].source) {
                EXPECT_EQ(face_.rgb, Pattern(32, face).rgb);
            }
        }
    }
}

// The other kinds of panorama take the same files: JPEG faces drawn as the source within JPEG's loss, and
// a panorama file of 512-pixel faces.
TEST(World2ModderFiles, FacesFromFilesBecomeEveryKindOfPanorama) {
    testing_files::TempFolder folder;
    const fs::path d = folder.Path();
    std::string faces;
    for (int face = 0; face < 6; ++face) {
        const std::string name = "face" + std::to_string(face);
        WritePpm(d / (name + ".ppm"), Pattern(512, face));
        Convert(Quoted(d / (name + ".ppm")) + " -orient TopLeft", d / (name + ".tga"));
        faces += " " + name + ".tga";
    }
    BuildList(d, "viewfiles JP0001 jpg" + faces + "\nviewfiles PA0001 pano" + faces + "\n", d / "disc");
    const fs::path warp = d / "disc" / "Data" / "Warp";
    constexpr const char* kCodes[6] = {"ft", "bk", "up", "dn", "lf", "rt"};
    std::vector<fs::path> jpegs;
    for (const char* code : kCodes)
        jpegs.push_back(warp / ("JP" + std::string(code) + "0001.jpg"));
    const std::vector<Rgb> oracles = Oracles(jpegs);
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(kCodes[face]);
        const Rgb& built = oracles[static_cast<std::size_t>(face)];
        ASSERT_EQ(built.width, 512);
        // The blue edge loses most to the halved chroma; a face turned would be off by up to 255.
        EXPECT_LE(LargestDifference(built, Pattern(512, face)), 64);
    }
    EXPECT_GT(fs::file_size(warp / "PA0001"), 6u * 1000);
}

// A page's picture given as a file is what the game's JPEG reader draws: a colour JPEG as it stands, any
// other picture (a grey JPEG, which the game does not draw, included) encoded.
TEST(World2ModderFiles, APagesPictureFileIsDrawnAsItsSource) {
    const struct {
        const char* name;
        const char* options;
        bool same; // the built file is the source's bytes
    } kForms[] = {
        {"colour.jpg", "-quality 95", true},
        {"grey.jpg", "-colorspace Gray", false},
        {"picture.png", "", false},
        {"bottomup.tga", "-flip -orient BottomLeft", false},
    };
    testing_files::TempFolder folder;
    const fs::path d = folder.Path();
    WritePpm(d / "source.ppm", Pattern(48, 3));
    std::string list;
    for (const auto& form : kForms) {
        Convert(Quoted(d / "source.ppm") + " " + form.options, d / form.name);
        list += "picturefile page-" + std::string(form.name) + ".jpg " + form.name + "\n";
    }
    BuildList(d, list, d / "disc");
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.name);
        const fs::path built = d / "disc" / "Data" / "Doczone" / ("page-" + std::string(form.name) + ".jpg");
        std::vector<std::uint16_t> pixels;
        std::int32_t width = 0, height = 0;
        ASSERT_TRUE(Jpeg_LoadPicture(built.string().c_str(), true, pixels, width, height));
        ASSERT_EQ(width, 48);
        ASSERT_EQ(height, 48);
        const Rgb drawn = Widened(pixels.data(), width, height);
        // The source as the file holds it (grey for the grey JPEG), within JPEG's loss and 16-bit pixels.
        EXPECT_LE(LargestDifference(drawn, Oracle(d / form.name)), 72);
        EXPECT_EQ(fs::file_size(built) == fs::file_size(d / form.name), form.same);
    }
    EXPECT_EQ(
        ListError(d, "picturefile a.jpg source.ppm\n").substr((d / "world.txt").string().size()),
        ":1: error: the picture source.ppm cannot be taken: it is not a JPEG or PNG picture (nor a TGA, "
        "named .tga)");
}

TEST(World2ModderFiles, AFaceItCannotTakeIsNamedWithWhyAtItsLine) {
    testing_files::TempFolder folder;
    const fs::path d = folder.Path();
    WritePpm(d / "square.ppm", Pattern(16, 0));
    Convert(Quoted(d / "square.ppm"), d / "a.png");
    Convert(Quoted(d / "square.ppm"), d / "a.tga");
    Convert("-size 16x8 xc:red", d / "wide.png");
    Convert("-size 32x32 xc:red", d / "large.png");
    Convert("-size 2049x4 xc:red", d / "huge.png");
    Convert("-size 16x16 xc:gray -type Grayscale", d / "grey.tga");
    Shell("head -c 60 '" + (d / "a.png").string() + "' > '" + (d / "cut.png").string() + "'");
    Shell("head -c 100 '" + (d / "a.tga").string() + "' > '" + (d / "cut.tga").string() + "'");
    const struct {
        const char* faces;
        const char* error; // after "the face "
    } kCases[] = {
        {"a.png a.png a.png a.png a.png missing.png", "missing.png cannot be taken: there is no such file"},
        {"huge.png a.png a.png a.png a.png a.png", "huge.png cannot be taken: it is 2049 x 4 pixels, more "
                                                   "than the 2048 a side that a picture may have"},
        {"a.png wide.png a.png a.png a.png a.png", "wide.png is 16 x 8: a view's faces are square"},
        {"a.png a.png large.png a.png a.png a.png",
         "large.png is 32 x 32, and a.png 16 x 16: a view's six faces are of one size"},
        {"a.png a.png a.png cut.png a.png a.png", "cut.png cannot be taken: "},
        {"a.tga a.tga a.tga a.tga cut.tga a.tga",
         "cut.tga cannot be taken: it is not a TGA picture the game's reader takes: cut.tga: "},
        {"grey.tga a.tga a.tga a.tga a.tga a.tga",
         "grey.tga cannot be taken: it is not a TGA picture the game's reader takes: grey.tga: "},
    };
    for (const auto& c : kCases)
        ExpectRefused(d, "viewfiles AB0001 tga " + std::string(c.faces), "the face " + std::string(c.error));
    EXPECT_EQ(ListError(d, "viewfiles AB0001 pano a.png a.png a.png a.png a.png a.png\n"),
              (d / "world.txt").string() +
                  ":1: error: the faces are 16 x 16, and a panorama file's are 512 x 512");
    // A view's faces given twice, by files or drawn, name the first item.
    const std::string list = (d / "world.txt").string();
    EXPECT_EQ(ListError(d, "viewfiles AB0001 tga a.tga a.tga a.tga a.tga a.tga a.tga\n"
                           "viewfiles ab0001 jpg a.png a.png a.png a.png a.png a.png\n"),
              list + ":2: error: the faces of ab0001 are written twice (first at " + list +
                  ":1): the later would replace the first");
    EXPECT_EQ(
        ListError(
            d, "# faces\nview AB0001 jpg 1 2 3\nviewfiles AB0001 tga a.tga a.tga a.tga a.tga a.tga a.tga\n"),
        list + ":3: error: the faces of AB0001 are written twice (first at " + list +
            ":2): the later would replace the first");
}

// The samples of a sound file as sox reads them: 16 bits, interleaved.
std::vector<std::int16_t> SoxSamples(const fs::path& file) {
    const fs::path raw = file.string() + ".raw";
    Shell("sox '" + file.string() + "' -t raw -e signed-integer -b 16 -L '" + raw.string() + "'");
    std::ifstream in(raw, std::ios::binary);
    std::vector<std::int16_t> samples;
    for (unsigned char b[2]; in.read(reinterpret_cast<char*>(b), 2);)
        samples.push_back(static_cast<std::int16_t>(b[0] | b[1] << 8));
    return samples;
}

TEST(World2ModderFiles, AWavIsHeardAsItself) {
    ASSERT_EQ(Adpcm_Init(Adpcm_VersionOf()), 0);
    const struct {
        const char* name;
        const char* sox; // the options of sox's output, or "" for a WAV of the extensible format
        int rate, channels, bits;
    } kForms[] = {
        {"stereo16.wav", "-r 22050 -c 2 -b 16", 22050, 2, 16},
        {"mono16.wav", "-r 11025 -c 1 -b 16", 11025, 1, 16},
        {"mono8.wav", "-r 22050 -c 1 -b 8", 22050, 1, 8},
        {"stereo8.wav", "-r 44100 -c 2 -b 8", 44100, 2, 8},
        {"extensible16.wav", "", 22050, 2, 16},
        {"extensible8.wav", "", 22050, 1, 8},
    };
    testing_files::TempFolder folder;
    const fs::path d = folder.Path();
    std::string list;
    for (const auto& form : kForms) {
        const fs::path wav = d / form.name;
        if (form.sox[0] != '\0') {
            Shell("sox -n " + std::string(form.sox) + " '" + wav.string() +
                  "' synth 0.4 sine 440 sine 660 gain -4 fade 0.05 0.4 0.05");
        } else {
            // sox writes the extensible format only beyond 16 bits or two channels.
            const fs::path plain = wav.string() + ".plain.wav";
            Shell("sox -n -r " + std::to_string(form.rate) + " -c " + std::to_string(form.channels) + " -b " +
                  std::to_string(form.bits) + " '" + plain.string() +
                  "' synth 0.4 sine 300 sine 500 gain -4 fade 0.05 0.4 0.05");
            apc_tool::PcmSound sound;
            sound.rate = static_cast<std::uint32_t>(form.rate);
            sound.channels = form.channels;
            sound.samples = SoxSamples(plain);
            apc_tool::WavWriteOptions options;
            options.extensible = true;
            options.bits = form.bits;
            const std::vector<std::uint8_t> bytes = apc_tool::WriteWav(sound, options);
            std::ofstream(wav, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        list += "soundfile Sound " +
                std::string(form.name).replace(std::string(form.name).size() - 3, 3, "apc") + " " +
                form.name + "\n";
    }
    const fs::path disc = d / "disc";
    BuildList(d, list, disc);
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.name);
        std::string name = form.name;
        const fs::path apc = disc / "Data" / "Sound" / name.replace(name.size() - 3, 3, "apc");
        std::ifstream in(apc, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        int size = 0, rate = 0, stereo = 0;
        ASSERT_EQ(Adpcm_GetPcmSize(bytes.data(), bytes.size(), &size, &rate, &stereo), 0);
        EXPECT_EQ(rate, form.rate);
        EXPECT_EQ(stereo + 1, form.channels);
        std::vector<std::int16_t> heard(static_cast<std::size_t>(size) / 2);
        ASSERT_EQ(
            Adpcm_DecodeBuffer(bytes.data(), bytes.size(), heard.data(), static_cast<std::size_t>(size)), 0);
        const std::vector<std::int16_t> source = SoxSamples(d / form.name);
        ASSERT_EQ(heard.size(), source.size());
        // ADPCM's error: the difference's energy a small part of the sound's, no sample far off.
        double signal = 0, noise = 0;
        int largest = 0;
        for (std::size_t i = 0; i < source.size(); ++i) {
            const int difference = heard[i] - source[i];
            signal += static_cast<double>(source[i]) * source[i];
            noise += static_cast<double>(difference) * difference;
            largest = std::max(largest, std::abs(difference));
        }
        EXPECT_LT(noise, signal / 300);
        EXPECT_LT(largest, 2000);
    }
}

TEST(World2ModderFiles, ASoundItCannotTakeIsNamedWithWhyAtItsLine) {
    testing_files::TempFolder folder;
    const fs::path d = folder.Path();
    Shell("sox -n -r 22050 -c 1 -b 16 '" + (d / "a.wav").string() + "' synth 0.1 sine 440");
    Shell("sox -n -r 22050 -c 1 -b 24 '" + (d / "deep.wav").string() + "' synth 0.1 sine 440");
    Shell("sox -n -r 22050 -c 1 -b 16 -e a-law '" + (d / "alaw.wav").string() + "' synth 0.1 sine 440");
    Shell("sox -n -r 22050 -c 1 -b 16 -t raw '" + (d / "raw.wav").string() + "' synth 0.1 sine 440");
    Shell("sox -n -r 500 -c 1 -b 16 '" + (d / "slow.wav").string() + "' synth 0.1 sine 100");
    Shell("sox -n -r 22050 -c 1 -b 16 '" + (d / "empty.wav").string() + "' trim 0 0");
    const struct {
        const char* item;
        const char* error;
    } kCases[] = {
        {"soundfile Sound a.apc missing.wav", "the sound missing.wav cannot be taken: there is no such file"},
        {"soundfile Sound a.wav a.wav",
         "a sound given by file is written as APC: a.wav does not end in .apc"},
        {"soundfile Voices a.apc a.wav", "a sound's folder is Music, Sound or Dialog, not Voices"},
        {"soundfile Sound a.apc deep.wav", "the sound deep.wav cannot be taken: "},
        {"soundfile Sound a.apc alaw.wav", "the sound alaw.wav cannot be taken: "},
        {"soundfile Sound a.apc raw.wav", "the sound raw.wav cannot be taken: "},
        {"soundfile Sound a.apc slow.wav",
         "the sound slow.wav cannot be taken: its rate 500 Hz is outside the 1000-192000 Hz the game plays"},
        // A voice of no length: the line is marked voiceless instead, which shows it as long.
        {"soundfile Dialog GU023.apc empty.wav",
         "the sound empty.wav cannot be taken: it holds no sample (0 s): leave the voice out and mark its "
         "line "
         "voiceless instead, a line \"; no voice\" under [GU023] in Nelom.dlg"},
        {"soundfile Sound bell.apc empty.wav",
         "the sound empty.wav cannot be taken: it holds no sample (0 s): a sound of no length plays nothing; "
         "leave the item out"},
    };
    for (const auto& c : kCases)
        ExpectRefused(d, c.item, c.error);
}

// A movie of a modder's frames and sound: the header says their size, their count and the sound's form;
// what the builder cannot take is named at the line.
TEST(World2ModderFiles, AMovieIsMadeOfItsFramesAndSound) {
    testing_files::TempFolder folder;
    const fs::path d = folder.Path();
    WritePpm(d / "frame.ppm", Pattern(64, 2));
    Convert(Quoted(d / "frame.ppm"), d / "f0.png");
    // Frames in folders of the descriptions' one, accents in their names.
    fs::create_directories(d / "art" / "mv" / "s320x240");
    fs::create_directories(d / "dossier-é");
    // ImageMagick stores a TGA's rows top first under its bottom-up descriptor: flipped first, the file is
    // the picture stored bottom-up.
    Convert(Quoted(d / "frame.ppm") + " -flip", d / "art" / "mv" / "s320x240" / "f0001.tga");
    Convert(Quoted(d / "frame.ppm") + " -negate", d / "dossier-é" / "f2.jpg");
    Convert("-size 32x32 xc:red", d / "small.png");
    Convert("-size 20x20 xc:red", d / "odd.png");
    Convert("-size 640x488 xc:red", d / "high.png");
    Shell("sox -n -r 22050 -c 2 -b 16 '" + (d / "music.wav").string() +
          "' synth 0.5 sine 440 sine 660 gain -6");
    Shell("sox -n -r 11025 -c 1 -b 16 '" + (d / "low.wav").string() + "' synth 0.5 sine 440");
    BuildList(d,
              "moviefile Film.hnm 15 music.wav f0.png art/mv/s320x240/f0001.tga dossier-é/f2.jpg\n"
              "moviefile Mute.hnm 15 - f0.png dossier-é\\f2.jpg\n",
              d / "disc");
    const struct {
        const char* file;
        std::uint8_t audio; // bit 7 stereo, bits 5-6 the rate in 22050 Hz
        std::uint32_t frames;
    } kMovies[] = {{"Film.hnm", 0x80 | 1 << 5, 3}, {"Mute.hnm", 0, 2}};
    for (const auto& movie : kMovies) {
        SCOPED_TRACE(movie.file);
        std::ifstream in(d / "disc" / "Data" / "FMV" / movie.file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_GE(bytes.size(), 64u);
        const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
        EXPECT_EQ(bytes.substr(0, 4), "HNM6");
        EXPECT_EQ(byte(6), movie.audio);
        // The 64-pixel frames set in the middle of the narrowest width the game's player takes.
        EXPECT_EQ(byte(8) | byte(9) << 8, 512);
        EXPECT_EQ(byte(10) | byte(11) << 8, 64);
        MovieHeaderInfo info;
        EXPECT_EQ(MovieCheckHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()), info), kMovieOk);
        EXPECT_EQ(byte(16) | byte(17) << 8, static_cast<int>(movie.frames));
        // The key frame, the first block's "IX" chunk, decoded: the first picture the right way up.
        const auto dword = [&](std::size_t at) {
            return static_cast<std::size_t>(byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16) |
                   static_cast<std::size_t>(byte(at + 3)) << 24;
        };
        const std::size_t blockEnd = 64 + dword(64);
        std::size_t at = 68;
        while (at + 8 <= blockEnd && bytes.compare(at + 4, 2, "IX") != 0)
            at += dword(at);
        ASSERT_LE(at + 8, blockEnd);
        const std::size_t size = dword(at) - 8 - byte(at + 7);
        Velkgen::Hnm6Decoder decoder;
        ASSERT_TRUE(decoder.Prepare(24, 512, 64));
        Rgb shown(512, 64);
        ASSERT_EQ(decoder.DecodeFrame(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at + 8, size,
                                      nullptr, shown.rgb.data(), 512),
                  Velkgen::kHnm6Ok);
        // Stored blue green red; the picture from x 224 to 288, black around it.
        for (std::size_t i = 0; i < shown.rgb.size(); i += 3)
            std::swap(shown.rgb[i], shown.rgb[i + 2]);
        long total = 0, around = 0;
        const Rgb source = Pattern(64, 2);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 512; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int value = shown.rgb[(static_cast<std::size_t>(y) * 512 + x) * 3 + c];
                    if (x >= 224 && x < 288)
                        total += std::abs(value -
                                          source.rgb[(static_cast<std::size_t>(y) * 64 + x - 224) * 3 + c]);
                    else
                        around = std::max<long>(around, value);
                }
        EXPECT_LT(total / static_cast<long>(source.rgb.size()), 8);
        EXPECT_LT(around, 8);
    }
    ExpectRefused(d, "moviefile A.hnm 15 - f0.png small.png",
                  "the frame small.png is 32 x 32, and f0.png 64 x 64: a movie's frames are of one size");
    ExpectRefused(d, "moviefile A.hnm 15 - f0.png gone.png",
                  "the frame gone.png cannot be taken: there is no such file");
    ExpectRefused(d, "moviefile A.hnm 15 low.wav f0.png",
                  "the sound low.wav cannot be taken: the rate must be 22050, 44100 or 66150 Hz");
    ExpectRefused(d, "moviefile A.hnm 61 - f0.png", "the frames a second 61 is outside 1-60");
    // Only what lies in the descriptions' folder is read; what the game reads is named without folders.
    ExpectRefused(d, "moviefile A.hnm 15 - art/../../f0.png",
                  "the file art/../../f0.png leads out of the descriptions' folder (\"..\")");
    ExpectRefused(d, "moviefile A.hnm 15 - " + (d / "f0.png").string(),
                  "the file " + (d / "f0.png").string() + " is named from the root");
    ExpectRefused(d, "moviefile mv/A.hnm 15 - f0.png",
                  "the file the game reads is named without folders: mv/A.hnm is written into the disc's "
                  "Data\\FMV (the files an item reads may be in folders)");
    ExpectRefused(d, "moviefile A.hnm 15 - odd.png",
                  "the frames are 20 x 20, and a movie's are made of 8 x 8 blocks");
    ExpectRefused(d, "moviefile A.hnm 15 - high.png",
                  "the frames are 640 x 488, higher than the 480 pixels of the screen");
}

// A character's figure from the modder's frames: each picture placed on its face where the item says, the
// colour 255 0 255 clear around the figure (so that the bank's record of a frame is the figure's box), in
// a bank the game's directory reads.
TEST(World2ModderFiles, AFigureIsMadeOfItsFramesWithTheirClearColour) {
    testing_files::TempFolder folder;
    const fs::path d = folder.Path();
    fs::create_directories(d / "figures" / "moine-été");
    Convert("-size 60x120 xc:'#ff00ff' -fill '#603020' -draw 'rectangle 10,20 49,119'",
            d / "figures" / "moine-été" / "rest.png");
    // ImageMagick stores a TGA's rows top first under its bottom-up descriptor: flipped first, the file is
    // the picture stored bottom-up.
    Convert("-size 60x120 xc:'#ff00ff' -fill '#603020' -draw 'rectangle 10,20 49,119' -fill black "
            "-draw 'rectangle 5,30 35,36' -flip",
            d / "figures" / "moine-été" / "talk.tga");
    BuildList(d,
              "animationfile MOT22020.spw lf 300 200 figures/moine-été/rest.png figures/moine-été/talk.tga\n",
              d / "disc");
    std::string bytes = ReadBytes(d / "disc" / "Data" / "Spw" / "MOT22020.spw");
    ASSERT_EQ(bytes.substr(0, 8), "SPWVELK ");
    // Loaded, the bank's magic gives way to its size and kind.
    Velkgen::SprBank_SetHeader(bytes.data(), static_cast<std::uint32_t>(bytes.size() - 8),
                               Velkgen::kSprKindAnimations);
    Velkgen::SpwDirectory bank;
    ASSERT_TRUE(bank.Open(Velkgen::SprBank_From(bytes.data())));
    ASSERT_EQ(bank.FrameCount(), 2);
    const struct { int left, top, width, height; } kBoxes[] = {{310, 220, 40, 100}, {305, 220, 45, 100}};
    for (int frame = 0; frame < 2; ++frame)
        for (int face = 0; face < Velkgen::kSpwFaceCount; ++face) {
            SCOPED_TRACE(std::to_string(frame) + " " + std::to_string(face));
            Velkgen::SpwZoneRecord record;
            const Velkgen::SpwLookup found = bank.Face(frame, face, record);
            if (face != 4) {
                EXPECT_EQ(found, Velkgen::SpwLookup::None);
                continue;
            }
            ASSERT_EQ(found, Velkgen::SpwLookup::Found);
            const auto& box = kBoxes[frame];
            EXPECT_EQ(-record.x, box.left);
            EXPECT_EQ(-record.y, box.top);
            EXPECT_EQ(record.width, box.width);
            EXPECT_EQ(record.height, box.height);
        }
    ExpectRefused(d, "animationfile MOT22020.spw lf 480 200 figures/moine-été/rest.png",
                  "the frame " + (d / "figures" / "moine-été" / "rest.png").string() +
                      " is 60 x 120, and placed at 480 200 it passes the face's edge (512 x 512)");
    // A pipe given as a frame is named at its line and never opened, which would wait for a writer; a wait
    // ends the test.
    const fs::path pipe = d / "figures" / "moine-été" / "pipe.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    alarm(60);
    ExpectRefused(
        d, "animationfile MOT22020.spw lf 300 200 figures/moine-été/rest.png figures/moine-été/pipe.png",
        "the frame " + pipe.string() + " cannot be taken: it is a named pipe, not a file");
    alarm(0);
    // A JPEG frame, whatever its name, would show its clear colour moved by the loss: refused.
    Convert("-size 60x120 xc:'#ff00ff' -fill '#603020' -draw 'rectangle 10,20 49,119' -quality 90",
            d / "figures" / "moine-été" / "parle2.jpg");
    fs::copy_file(d / "figures" / "moine-été" / "parle2.jpg", d / "figures" / "moine-été" / "parle3.png");
    for (const char* frame : {"parle2.jpg", "parle3.png"})
        ExpectRefused(d,
                      std::string("animationfile MOT22020.spw lf 300 200 figures/moine-été/rest.png "
                                  "figures/moine-été/") +
                          frame,
                      "the frame " + (d / "figures" / "moine-été" / frame).string() +
                          " is a JPEG: its loss turns the clear colour 255 0 255 into colours near it, which "
                          "the game draws round the figure; save the frame as PNG or TGA, its clear parts "
                          "255 0 255");
    ExpectRefused(d, "animationfile MOT22020.spw side 0 0 figures/moine-été/rest.png",
                  "a face is ft, bk, up, dn, lf or rt, not side");
    ExpectRefused(d, "animationfile MOT22020.apc ft 0 0 figures/moine-été/rest.png",
                  "an animation given by files is written as a bank: MOT22020.apc does not end in .spw");
}

// A menu's picture as the menus read it: a JPEG of the screen's size, refused at any other, decoded to the
// game's 16-bit pixels.
Rgb MenuPicture(const fs::path& jpeg) {
    Picture picture;
    picture.Init(true, Velkgen::World2::kMenuPictureWidth, Velkgen::World2::kMenuPictureHeight);
    EXPECT_TRUE(picture.LoadJpeg(jpeg.string().c_str())) << jpeg;
    if (picture.GetPixels() == nullptr)
        return {};
    return Widened(picture.GetPixels(), Velkgen::World2::kMenuPictureWidth,
                   Velkgen::World2::kMenuPictureHeight);
}

// The files of the folder whose names are the name in another case.
std::vector<std::string> NamedAlike(const fs::path& folder, const std::string& name) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (strcasecmp(entry.path().filename().c_str(), name.c_str()) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

TEST(World2ModderFiles, AMenusPictureFileIsDrawnAsItsSource) {
    const struct {
        const char* item;  // the menu's picture as the line names it
        const char* built; // the file written, named as the game's code names it
        const char* name;
        const char* options; // ImageMagick's, writing the file from the source picture
        bool source;         // the file holds the source the right way up (not grey, not fewer colours)
        bool same;           // the built file is the source's bytes
        int largest;         // the largest difference a component may have from the file's picture
    } kForms[] = {
        {"SAbg.jpg", "SAbg.jpg", "colour.jpg", "-quality 95", true, true, 80},
        {"SObg.jpg", "SObg.jpg", "grey.jpg", "-colorspace Gray", false, false, 80},
        {"SFbg.jpg", "SFbg.jpg", "picture.png", "", true, false, 80},
        {"Mbg.jpg", "Mbg.jpg", "alpha.png", "-alpha on -type TrueColorAlpha", true, false, 80},
        {"sabg.JPG", "SAbg.jpg", "topdown24.tga", "-orient TopLeft", true, false, 80},
        {"mBG.jpg", "Mbg.jpg", "bottomup24.tga", "-flip -orient BottomLeft", true, false, 80},
        {"SObg.jpg", "SObg.jpg", "upsidedown24.tga", "-orient BottomLeft", false, false, 80},
        {"SFbg.jpg", "SFbg.jpg", "bottomup32rle.tga", "-flip -compress RLE -alpha on -type TrueColorAlpha",
         true, false, 80},
        {"SAbg.jpg", "SAbg.jpg", "topdown8mapped.tga", "-orient TopLeft -type Palette", false, false, 112},
    };
    testing_files::TempFolder folder;
    const fs::path d = folder.Path();
    const Rgb source = Pattern(640, 480, 4);
    WritePpm(d / "source.ppm", source);
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.name);
        Convert(Quoted(d / "source.ppm") + " " + form.options, d / form.name);
        // The menus' pictures go into "Data\Spr" beside the game's folder.
        BuildList(d, "menufile " + std::string(form.item) + " " + form.name + "\n", d / "disc");
        const fs::path built = d / "Spr" / form.built;
        EXPECT_EQ(NamedAlike(d / "Spr", form.built), std::vector<std::string>{form.built});
        const Rgb drawn = MenuPicture(built);
        ASSERT_EQ(drawn.rgb.size(), source.rgb.size());
        // Within JPEG's loss (the halved chroma at the blue edge most, a palette's dithering) and 16-bit
        // pixels, about 3 a component on average; a picture upside down is off by 45 on average.
        const Rgb expected = Oracle(d / form.name);
        EXPECT_LE(LargestDifference(drawn, expected), form.largest);
        EXPECT_LE(MeanDifference(drawn, expected), 600);
        if (form.source) {
            EXPECT_LE(LargestDifference(drawn, source), form.largest);
            EXPECT_LE(MeanDifference(drawn, source), 600);
        }
        EXPECT_EQ(ReadBytes(built) == ReadBytes(d / form.name), form.same);
    }
}

TEST(World2ModderFiles, AMenusPictureItCannotTakeIsNamedWithWhyAtItsLine) {
    testing_files::TempFolder folder;
    const fs::path d = folder.Path();
    Convert("-size 640x480 xc:red", d / "a.png");
    Convert("-size 640x480 xc:red", d / "a.tga");
    Convert("-size 320x240 xc:red", d / "small.png");
    Convert("-size 480x640 xc:red", d / "tall.png");
    Convert("-size 4000x480 xc:red", d / "wide.png");
    std::ofstream(d / "notes.png") << "not a picture\n";
    Shell("head -c 100 '" + (d / "a.tga").string() + "' > '" + (d / "cut.tga").string() + "'");
    const struct {
        const char* item;
        const char* error;
    } kCases[] = {
        {"menufile SAbg.jpg missing.png", "the picture missing.png cannot be taken: there is no such file"},
        {"menufile SAbg.jpg notes.png",
         "the picture notes.png cannot be taken: it is not a JPEG or PNG picture (nor a TGA, named .tga)"},
        {"menufile SAbg.jpg cut.tga",
         "the picture cut.tga cannot be taken: it is not a TGA picture the game's reader takes: cut.tga: "},
        // The menus draw their buttons and texts at fixed places: a picture of another size is not scaled.
        {"menufile SObg.jpg small.png",
         "the picture small.png cannot be taken: it is 320 x 240, and a menu's picture is 640 x 480"},
        {"menufile Mbg.jpg tall.png",
         "the picture tall.png cannot be taken: it is 480 x 640, and a menu's picture is 640 x 480"},
        {"menufile Mbg.jpg wide.png", "the picture wide.png cannot be taken: it is 4000 x 480 pixels, more "
                                      "than the 2048 a side that a picture may have"},
        {"menufile Logo.jpg a.png", "a menu's picture is SAbg.jpg, SObg.jpg, SFbg.jpg, Mbg.jpg, DSbg.jpg, "
                                    "DFbg.jpg or Wait.jpg, not Logo.jpg"},
        {"menufile SAbg.jpg ../a.png", "the file ../a.png leads out of the descriptions' folder (\"..\")"},
        {"menufile SAbg.jpg", "expected menufile PICTURE DESCRIPTION"},
    };
    for (const auto& c : kCases)
        ExpectRefused(d, c.item, c.error);
    EXPECT_EQ(ListError(d, "menufile SAbg.jpg a.png\nmenufile sabg.jpg a.tga\n"),
              (d / "world.txt").string() + ":2: error: Data\\Spr\\SAbg.jpg is written twice (first at " +
                  (d / "world.txt").string() + ":1): the later would replace the first");
}

// In the whole world, a menu's picture given by file replaces the one the builder draws; the other menus
// keep theirs.
TEST(World2ModderFiles, AMenusPictureFileReplacesTheDrawnOne) {
    testing_files::TempFolder folder;
    const fs::path descriptions = folder.Path() / "world";
    fs::copy(Velkgen::World2::DescriptionFolder(VELKGEN_SOURCE_ROOT), descriptions,
             fs::copy_options::recursive);
    const Rgb source = Pattern(640, 480, 7);
    WritePpm(folder.Path() / "source.ppm", source);
    Convert(Quoted(folder.Path() / "source.ppm"), descriptions / "options.png");
    std::ofstream(descriptions / "world.txt", std::ios::binary | std::ios::app)
        << "menufile sobg.jpg options.png\nmenufile dsbg.jpg options.png\nmenufile WAIT.JPG options.png\n";
    const fs::path out = folder.Path() / "out";
    Velkgen::World2::BuildWorld(descriptions.string(), out.string(),
                                [](const std::string& text) { ADD_FAILURE() << text; });
    const fs::path spr = out / "install" / "Data" / "Spr";
    for (const char* given : {"SObg.jpg", "DSbg.jpg", "Wait.jpg"}) {
        SCOPED_TRACE(given);
        EXPECT_EQ(NamedAlike(spr, given), std::vector<std::string>{given});
        EXPECT_LE(LargestDifference(MenuPicture(spr / given), source), 72);
    }
    for (const char* drawn : {"SAbg.jpg", "SFbg.jpg", "Mbg.jpg", "DFbg.jpg"}) {
        SCOPED_TRACE(drawn);
        EXPECT_GT(LargestDifference(MenuPicture(spr / drawn), source), 72);
    }
}

// The example of docs/world2.md builds from files made for the names it gives.
TEST(World2ModderFiles, TheDocsExampleBuildsFromFiles) {
    std::ifstream docs(fs::path(VELKGEN_SOURCE_ROOT) / "docs" / "world2.md");
    std::string list;
    bool inSection = false;
    for (std::string line; std::getline(docs, line);) {
        if (line.rfind("## ", 0) == 0)
            inSection = line == "## A world from a modder's own pictures and sounds";
        else if (inSection && line.rfind("    ", 0) == 0)
            list += line.substr(4) + "\n";
    }
    ASSERT_NE(list, "");
    testing_files::TempFolder folder;
    const fs::path d = folder.Path();
    WritePpm(d / "source.ppm", Pattern(64, 1));
    // Every file the lines read: the words past each item's own.
    std::istringstream lines(list);
    std::vector<fs::path> outputs;
    constexpr const char* kCodes[6] = {"ft", "bk", "up", "dn", "lf", "rt"};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        ASSERT_GE(w.size(), 3u) << line;
        const bool menu = w[0] == "menufile";
        const std::size_t first = w[0] == "picturefile" || menu ? 2 : 3;
        if (w[0] == "moviefile")
            outputs.push_back(d / "disc" / "Data" / "FMV" / w[1]);
        else if (w[0] == "viewfiles")
            for (const char* code : kCodes)
                outputs.push_back(d / "disc" / "Data" / "Warp" /
                                  (w[1].substr(0, 2) + code + w[1].substr(2) + ".tga"));
        else if (w[0] == "picturefile")
            outputs.push_back(d / "disc" / "Data" / "Doczone" / w[1]);
        else if (menu)
            outputs.push_back(d / "Spr" / w[1]);
        else
            outputs.push_back(d / "disc" / "Data" / w[1] / w[2]);
        for (std::size_t n = first; n < w.size(); ++n) {
            const fs::path file = d / w[n];
            if (file.extension() == ".wav")
                Shell("sox -n -r 22050 -c 1 -b 16 '" + file.string() + "' synth 0.2 sine 300 gain -6");
            else // a TGA as ImageMagick writes it correctly, as docs/world2.md says
                Convert(Quoted(d / "source.ppm") + (menu ? " -resize 640x480!" : "") +
                            (file.extension() == ".tga" ? " -orient TopLeft" : ""),
                        file);
        }
    }
    BuildList(d, list, d / "disc");
    for (const fs::path& output : outputs) {
        EXPECT_TRUE(fs::is_regular_file(output)) << output;
        // The crypt's movie of its square faces is one the game's player opens.
        if (output.extension() == ".hnm") {
            std::ifstream in(output, std::ios::binary);
            std::uint8_t header[kMovieHeaderSize] = {};
            in.read(reinterpret_cast<char*>(header), sizeof header);
            MovieHeaderInfo info;
            EXPECT_EQ(MovieCheckHeader(header, info), kMovieOk)
                << MovieDescribeCode(MovieCheckHeader(header, info), header);
        }
    }
}

} // namespace world2_modder_files
