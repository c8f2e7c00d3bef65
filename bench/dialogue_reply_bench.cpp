// A kind-0 reply's frame without the panorama: the body frame laid over the picture, a face of about
// 1,000 triangles morphed and drawn with depth, and two subtitle lines, beside a memcpy of the 640x480
// frame (counter "ratio", at most 20 wanted): DialogDisplay through dlg_Dialog::Display of a dialogue
// read from its files (face, body video, texts) as the game reads them, ReplyFrame through the same steps
// called one by one with the mouth following a voice's lip-sync. The subtitles: a 1,023-character text
// wrapped and printed beside printing its lines alone ("ratio", at most 2 wanted).
#include "bench/memcpy_ratio.h"
#include "engine/3d/draw.h"
#include "engine/base/disc.h"
#include "engine/base/display.h"
#include "engine/base/tol_font.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/directx_version.h"
#include "engine/pipeline/configurer.h"
#include "engine/pipeline/polygon_pipeline.h"
#include "engine/pipeline/rasterizer.h"
#include "engine/tol3d/tol3d.h"
#include "engine/tol3d/tol3d_draw.h"
#include "game1/dialogue/dlg_anim.h"
#include "game1/dialogue/dlg_dialog.h"
#include "game1/dialogue/dlg_lipsync.h"
#include "game1/dialogue/dlg_perso_info.h"
#include "game1/dialogue/hnm_stream.h"
#include "platform/disc_drives.h"
#include "platform/display_output.h"
#include "platform/headless/display_headless.h"
#include "tests/platform/system_fonts.h"
#include "tests/platform/temp_folder.h"
#include "tools/db/db_shapes.h"
#include "tools/db/db_writer.h"
#include "tools/dialogue/dialogue_sample.h"
#include "tools/dialogue/dialogue_writer.h"
#include "tools/hnm/hnm_alpha.h"
#include "tools/tol3d_sample/tol3d_sample.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Velkgen;
namespace HnmTool = Velkgen::HnmTool;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

CPixelFormat Format565() {
    return CPixelFormat().SetNamed(kFormatR5G6B5);
}

// The face: a sphere of about 1,000 triangles under the node "tete", its 35 mouth targets and a camera
// that frames it where the body video's head is;
// with a texture map (the sample head's, in the same folder) or without one.
std::vector<std::uint8_t> FaceDb(std::size_t* triangles, const std::string& texture = "") {
    Tools::DbFile file;
    DbMeshRecord face = Tools::SphereMesh("tete-mesh", "skin", 10.0f, 20, 26);
    *triangles = face.faceCount;
    DbMaterialRecord skin;
    skin.name = "skin";
    skin.color1 = skin.color2 = 0xFFFFFFFF;
    skin.textureFile = texture;
    file.materials.push_back({"skin", Tools::kDbMaterialVersion, skin});
    DbNodeRecord root;
    root.name = "tete";
    DbNodeRecord node;
    node.name = "tet1-dd";
    node.meshName = "tete-mesh";
    node.parentName = "tete";
    file.nodes.push_back({"tete", Tools::kDbNodeVersion, root});
    file.nodes.push_back({"tet1-dd", Tools::kDbNodeVersion, node});
    DbAnimationRecord morphing;
    morphing.name = "morphing";
    morphing.vertexKeys = Tools::MouthTargets(face, "tet1-dd");
    file.animations.push_back({"morphing", Tools::kDbAnimationVersion, morphing});
    file.meshes.push_back({"tete-mesh", Tools::kDbMeshVersion, face, {}});
    DbCameraRecord camera;
    camera.name = "face";
    // Framing the head as the sample world's faces do: about the size of the body video's head.
    camera.position = {0, 15, -150};
    camera.fieldOfView = 0.7f;
    camera.nearPlane = 1;
    camera.farPlane = 1000;
    file.cameras.emplace_back("face", camera);
    return Tools::WriteDbFile(file).bytes;
}

constexpr const char* kTwoLines =
    "Le vieux portail grince sous la lune, et l'etang garde ses secrets depuis que le chateau dort.";

// A scratch working folder and data disc 1, as the game finds them: TolFT_Dialog in Liberation Sans in
// the language folder, a dialogue of one reply of the hero on screen (its texts, its face and its body
// video); and the headless screen at 640x480 in r5g6b5, whose format the body video is decoded for.
struct Folder {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working{folder.Path()};
    std::filesystem::path disc = folder.Path() / "cdrom";
    testing_files::ScopedEnvironment drives{platform::kDiscDrivesVariable, disc.string()};
    std::size_t faceTriangles = 0;
    std::unique_ptr<CDirectDrawWindow> window;

    Folder() {
        setenv("VELKGEN_BACKEND", "headless", 1);
        platform::HeadlessDisplay::SetModes({{kWidth, kHeight, platform::Rgb565Format(), 60}});
        ProbeDXVersion();
        TolDisplay_SetStartScreen(kWidth, kHeight, false);
        if (!TolDisplay_CheckDriver("display"))
            std::abort();
        window = std::make_unique<CDirectDrawWindow>();
        window->Open(kWidth, kHeight, Format565(), 2, CPixelFormat().SetNamed(kFormatD16), "Tolvaren 2");
        TolDisplay_SetDisplayFormat(kFormatR5G6B5);

        std::filesystem::create_directories(folder.Path() / "loc");
        testing_files::CopyFont(testing_files::kLiberationSans, folder.Path() / "loc" / "Arial.ttf");
        TextScanner list(
            "[PartitionCode] 20\r\n[Font]\r\nNameID TolFT_Dialog\r\nName Arial.ttf\r\nHeight 16\r\n"
            "[EndFont]\r\n");
        TolFont_ReadFontList(list);

        std::filesystem::create_directories(disc / "Datas_T2/SPF");
        testing_files::WriteFile(disc / "Datas_T2/SPF" / kTolDiscMarkers[0], "marker");
        TolCD_ScanDrives();
        TolCD_IdentifyDiscs();
        TolCD_SelectAnyDisc();

        DialogueTool::Description description;
        std::string error;
        DialogueTool::ParseDescription(
            std::string("perso H1\n  focal 1 70\nend\nreply 1 1 H1 stand1 camera1 | ") + kTwoLines + "\n",
            &description, &error);
        std::filesystem::create_directories(folder.Path() / "scenar");
        DialogueTool::WriteDialogueFiles(description, (folder.Path() / "loc").string(),
                                         (folder.Path() / "scenar").string());
        Tools::WriteTol3DSample(disc / "datas_t2/3d");
        const std::vector<std::uint8_t> face = FaceDb(&faceTriangles, Tools::kSampleHeadTexture);
        testing_files::WriteFile(disc / "datas_t2/3d/dial/H1s1.db", std::string(face.begin(), face.end()));
        std::vector<HnmTool::RgbPicture> pictures(4);
        std::vector<HnmTool::GreyPicture> alphas(4);
        static const std::uint8_t cloth[3] = {60, 90, 160};
        for (std::size_t k = 0; k < 4; ++k)
            DialogueTool::BodyPicture(static_cast<int>(k) * 2, cloth, pictures[k], alphas[k]);
        const HnmTool::Bytes video = HnmTool::MakeBodyVideo(pictures, alphas, 75);
        std::filesystem::create_directories(disc / "datas_t2/hnm/dial");
        testing_files::WriteFile(disc / "datas_t2/hnm/dial/H1s1c1.hnm",
                                 std::string(video.begin(), video.end()));
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

struct Reply {
    CSystemMemorySurface target, depth, frame;
    CTPolygonPipeline pipeline{2048, 2048, 16};
    dlg_TextureSlots slots;
    dlg_Anim anim;
    std::unique_ptr<dlg_LipSync> lipSync;
    float mouth[7] = {};
    HnmTool::Bytes runs;
    apc_tool::PcmSound voice;
    dlg_PersoInfo info;
    std::size_t triangles = 0;

    Reply() {
        Tol3D_TextureFormat = Format565();
        target.Create(kWidth, kHeight, Format565());
        frame.Create(kWidth, kHeight, Format565());
        depth.Create(kWidth, kHeight, rasterizerTR.ZBufferFormat(), 0, 1);
        ClearSurface(frame, 0x406080);
        const std::vector<std::uint8_t> bytes = FaceDb(&triangles, Tools::kSampleHeadTexture);
        g_TextureSet = &slots;
        g_CurrentTextureSet = -1;
        anim.LoadDataBaseBytes("bench.db", bytes);
        g_TextureSet = nullptr;

        HnmStream::BuildBlendTables(false);
        HnmTool::RgbPicture picture;
        HnmTool::GreyPicture alpha;
        static const std::uint8_t cloth[3] = {60, 90, 160};
        DialogueTool::BodyPicture(0, cloth, picture, alpha);
        runs = HnmTool::EncodeAlphaRuns(alpha);
        voice = DialogueTool::SpeechLikeVoice(3, 4.0);
        lipSync =
            std::make_unique<dlg_LipSync>(7, &info.matrix[0][0], voice.samples.data(),
                                          static_cast<std::uint32_t>(voice.samples.size()), info.smooth);
        pipeline.rasterizer = &rasterizerTR;
        pipeline.binder = &configurerTR;
    }

    void Frame(float t) {
        anim.UpdateMouth(1, lipSync.get(), mouth, t);
        ClearSurface(depth, 0);
        rasterizerTR.SetSurface(&target);
        rasterizerTR.ZBuffer(&depth);
        rasterizerTR.SetClipRect(ClipRect(0, 0, kWidth - 1, kHeight - 1));
        {
            SurfaceLock a(target, kSurfaceLockReadWrite);
            SurfaceLock b(depth, kSurfaceLockReadWrite);
            SurfaceLock c(frame, kSurfaceLockRead);
            configurerTR.BeginScene();
            rasterizerTR.BeginScene(0);
            pipeline.BeginScene();
            HnmStream::AlphaBlit(static_cast<const std::uint16_t*>(frame.pixels), kWidth,
                                 static_cast<std::uint16_t*>(target.pixels), kWidth, runs.data(),
                                 static_cast<std::uint32_t>(runs.size()), kWidth, kHeight);
            anim.DisplayFace(pipeline, 0, slots);
            pipeline.EndScene();
            rasterizerTR.EndScene();
            configurerTR.EndScene();
        }
        const int h = TolFont_GetHeight();
        TolFont_PrintBeginOn(target, "TolFT_Dialog", 0x00FFFFFF);
        TolFont_SetTextColor(0);
        TolFont_PrintAt(11, kHeight - 2 * h - 9, "Le vieux portail grince sous la lune,");
        TolFont_SetTextColor(0x00FFFFFF);
        TolFont_PrintAt(10, kHeight - 2 * h - 10, "Le vieux portail grince sous la lune,");
        TolFont_SetTextColor(0);
        TolFont_PrintAt(11, kHeight - h - 9, "et l'etang garde ses secrets.");
        TolFont_SetTextColor(0x00FFFFFF);
        TolFont_PrintAt(10, kHeight - h - 10, "et l'etang garde ses secrets.");
        TolFont_PrintEnd();
    }
};

// The dialogue's own Display of its current reply: the body video's frame, the face (its mouth drifting,
// as without a voice) and the subtitle's two lines, the text wrapped on every frame.
void DialogDisplay(benchmark::State& state) {
    Folder& folder = TheFolder();
    Tol3D_TextureFormat = Format565();
    HnmStream::BuildBlendTables(false);
    dlg_TextHooks screen;
    screen.screenSize = [](int* width, int* height) {
        *width = kWidth;
        *height = kHeight;
    };
    const dlg_TextHooks previous = dlg_Dialog_SetTextHooks(screen);
    static dlg_Dialog dialog;
    dialog.LoadScript("dialIR.txt", "comIR.txt", "infoIR.txt");
    dialog.Initialise(1);
    dialog.Update();
    CSystemMemorySurface target;
    target.Create(kWidth, kHeight, Format565());
    ClearSurface(target, 0x406080);
    std::vector<std::uint16_t> source(kWidth * kHeight, 0x1234), copy(kWidth * kHeight);
    int shown = 0;
    BenchSupport::TimeBesideMemcpy(state, copy.data(), source.data(), source.size() * 2,
                                   [&] { shown += dialog.Display(&target, true) == 0; });
    state.counters["triangles"] = static_cast<double>(folder.faceTriangles);
    state.counters["shown"] = benchmark::Counter(shown, benchmark::Counter::kAvgIterations);
    dialog.Remove();
    dialog.FreeScripts();
    dlg_Dialog_SetTextHooks(previous);
}
BENCHMARK(DialogDisplay)->UseManualTime();

void ReplyFrame(benchmark::State& state) {
    TheFolder();
    static Reply reply;
    std::vector<std::uint16_t> source(kWidth * kHeight, 0x1234), copy(kWidth * kHeight);
    float t = 0.0f;
    BenchSupport::TimeBesideMemcpy(state, copy.data(), source.data(), source.size() * 2, [&] {
        reply.Frame(t);
        t += 1.0f / 15;
        if (t > 3.5f)
            t = 0.0f;
    });
    state.counters["triangles"] = static_cast<double>(reply.triangles);
}
BENCHMARK(ReplyFrame)->UseManualTime();

// 1,023 characters of words.
std::string LongSubtitle() {
    const char* words[] = {"Le", "vieux", "portail", "grince",  "sous",
                           "la", "lune,", "et",      "l'etang", "garde"};
    std::string text;
    for (int i = 0; text.size() < 1023; ++i) {
        text += words[i % 10];
        text += ' ';
    }
    text.resize(1023);
    return text;
}

void WrapAndPrintSubtitle(benchmark::State& state) {
    TheFolder();
    CSystemMemorySurface target;
    target.Create(kWidth, kHeight, Format565());
    const std::string text = LongSubtitle();
    // Text is measured inside a printing bracket, as DisplayText does.
    TolFont_PrintBeginOn(target, "TolFT_Dialog", 0x00FFFFFF);
    const int h = TolFont_GetHeight();
    const std::vector<std::string> lines = dlg_WrapText(text, kWidth, kHeight, h);
    TolFont_PrintEnd();
    auto print = [&](bool wrap) {
        TolFont_PrintBeginOn(target, "TolFT_Dialog", 0x00FFFFFF);
        const std::vector<std::string> shown = wrap ? dlg_WrapText(text, kWidth, kHeight, h) : lines;
        const int n = static_cast<int>(shown.size());
        for (int i = 0; i < n; ++i) {
            TolFont_SetTextColor(0);
            TolFont_PrintAt(11, kHeight - (n - i) * h - 9, shown[static_cast<std::size_t>(i)].c_str());
            TolFont_SetTextColor(0x00FFFFFF);
            TolFont_PrintAt(10, kHeight - (n - i) * h - 10, shown[static_cast<std::size_t>(i)].c_str());
        }
        TolFont_PrintEnd();
    };
    BenchSupport::TimeBesideReference(
        state, [&] { print(true); }, [&] { print(false); });
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(WrapAndPrintSubtitle)->UseManualTime();

} // namespace
