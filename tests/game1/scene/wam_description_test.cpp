// The scene-file writer's text form, read back by the game's reader.
#include "engine/scene/wam.h"
#include "tests/game1/scene/scene_fixture.h"
#include "tools/scene/wam_description.h"
#include "tools/scene/wam_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using scene_testing::SceneTest;
using testing::IsEmpty;
namespace st = scene_tool;

using WamDescriptionTest = SceneTest;

// Builds one scene twice, from the text and through direct WamWriter calls, and compares the
// bytes. The calls therefore have to follow the text's order, record by record and form by form.
// The result is then loaded by the game's reader, so the text form is checked against both the
// writer and the reader.
TEST_F(WamDescriptionTest, EveryRecordWritesAsTheLibraryWritesIt) {
    const char* text = "# a scene of every record\n"
                       "version 2.07\n"
                       "extra 010203040506 0708090a0b0c t1 t2 - t4\n"
                       "extra12 010203040506 0708090a0b0c\n"
                       "lieu village 1\n"
                       "vue IR010 10 1 2 3\n"
                       "destination ir10.hnm 11 5 1 0.5 -0.25 1.5 0.125\n"
                       "id_spf Ash\n"
                       "zclic 3 0 Porte\n"
                       "point 1 2.5 -3\n"
                       "zclic8 1 11\n"
                       "bruitage 2 0.5 1 2\n"
                       "vue28 IR011 11 8 9\n"
                       "lien 7 11 20 foret.wam\n"
                       "son 2 riviere 1.5 -2 3.25 0.5 11 12 13 14 15 100 20 30 40 eau1.apc eau2.apc - -\n"
                       "son132 3 vent 0 0 0 1 0 0 0 0 0 100 0 0 0 vent.apc - - - 16 17\n"
                       "objet28 o28 AB 1 1\n"
                       "objet44 o44 CD 2 Lampe 2\n"
                       "objet60 o60 EF 3 Ash 1\n"
                       "animation32 W 1 10 9 21 22 2 W3\n"
                       "animation40 W 2 10 9 0 0 0 - 4 -1\n"
                       "animation48 W 3 10 9 0 0 0 - 4 -1 1 1\n"
                       "path 6 c:\\spf\n"
                       "chunk DEC0DE42 0102\n"
                       "chunk_declaring DEC0DE02 24 -\n"
                       "end\n";
    const st::DescriptionResult result = st::BuildFromDescription(text);
    ASSERT_TRUE(result.ok) << result.error;

    st::WamWriter w("WAM  2.07");
    st::Extra extra;
    // A "-" in the text stands for an empty string, here the third of the four texts.
    extra.texts = {"t1", "t2", "", "t4"};
    extra.value1 = {1, 2, 3, 4, 5, 6};
    extra.value2 = {7, 8, 9, 10, 11, 12};
    w.Add(extra).Add(extra, st::ExtraForm::Short12);
    w.Add(st::Lieu{"village", 1}).Add(st::Vue{"IR010", 10, {1, 2, 3}});
    st::Destination d;
    d.video = "ir10.hnm";
    d.targetVueId = 11;
    d.kept = 5;
    d.aimFlag = 1;
    d.turnYaw = 0.5f;
    d.turnPitch = -0.25f;
    d.arrivalYaw = 1.5f;
    d.arrivalPitch = 0.125f;
    w.Add(d).Add(st::IdSpf{"Ash"}).Add(st::Zclic{3, 0, "Porte"}).Add(st::Point{1, 2.5f, -3});
    w.Add(st::Zclic{1, 11, ""}, st::ZclicForm::Bare8).Add(st::Bruitage{2, 0.5f, 1, 2});
    // The 28-byte view has no room for the first of the three further numbers, so the text gives
    // two (8 9) and the structure holds 0 in front of them.
    w.Add(st::Vue{"IR011", 11, {0, 8, 9}}, st::VueForm::Short28).Add(st::Lien{7, 11, 20, "foret.wam"});
    st::Son s;
    s.id = 2;
    s.name = "riviere";
    s.x = 1.5f;
    s.y = -2;
    s.z = 3.25f;
    s.scale = 0.5f;
    s.level1 = 11;
    s.level2 = 12;
    s.copied = 13;
    // The text's run 11 12 13 14 15 is spread over level1, level2, copied and the two kept values.
    s.kept = {14, 15};
    s.chance = {100, 20, 30, 40};
    s.wav = {"eau1.apc", "eau2.apc", "", ""};
    w.Add(s);
    st::Son wind;
    wind.id = 3;
    wind.name = "vent";
    wind.scale = 1;
    wind.chance = {100, 0, 0, 0};
    wind.wav = {"vent.apc", "", "", ""};
    wind.extra = {16, 17};
    w.Add(wind, st::SonForm::Long132);
    w.Add(st::ObjetSpw{"o28", "AB", 1, "", 1}, st::ObjetForm::Kind28);
    w.Add(st::ObjetSpw{"o44", "CD", 2, "Lampe", 2}, st::ObjetForm::Name44);
    w.Add(st::ObjetSpw{"o60", "EF", 3, "Ash", 1}, st::ObjetForm::Name60);
    st::Animation a;
    a.state = 'W';
    a.number = 1;
    a.vueId = 10;
    a.previousVueId = 9;
    a.kept = 21;
    a.pause = 22;
    a.clickValue = 2;
    a.nextAnimation = "W3";
    w.Add(a, st::AnimationForm::Base32);
    // Starting from a fresh record clears kept, pause, clickValue and nextAnimation, which the
    // text gives as 0 0 0 - for the next two animations.
    a = st::Animation{};
    a.state = 'W';
    a.number = 2;
    a.vueId = 10;
    a.previousVueId = 9;
    a.startFrame = 4;
    a.endValue = -1;
    w.Add(a, st::AnimationForm::Frames40);
    // The record is reused: startFrame 4 and endValue -1 carry over, as the third animation's text
    // repeats them.
    a.number = 3;
    a.initialState = 1;
    a.animatedFlag = 1;
    w.Add(a, st::AnimationForm::Full48);
    // The text names tags by their hexadecimal value, and DEC0DE02 is the one the writer calls
    // kTagLieu. This chunk declares 24 bytes and holds none; only the 8 bytes of the end chunk
    // follow it, so the reader finds it running past the file.
    w.PathOverride(6, "c:\\spf").Chunk(0xDEC0DE42, "\x01\x02").ChunkDeclaring(st::kTagLieu, 24, "").End();
    EXPECT_EQ(result.bytes, w.Bytes());

    // The game reads it: the chunk declaring more than the file holds ends the walk.
    ASSERT_TRUE(wam_load_game(WriteScene("described.wam", result.bytes)));
    const auto reports = TakeReports();
    // The order is fixed: the two chunk reports come in file order, and the version warning (207
    // against 208) follows them.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_THAT(reports[0], testing::HasSubstr("unknown tag 0xDEC0DE42 skipped"));
    EXPECT_THAT(reports[1], testing::HasSubstr("runs past the end of the file"));
    EXPECT_THAT(reports[2], testing::HasSubstr("Version de fichier .WAM(207) inferieure"));
    EXPECT_STREQ(wam_Root.lieux.first->vues.first->zones.first->name, "Porte");
    // The last animation of the last object is the 48-byte one, so its final field arriving as 1
    // shows that the long form was read to its end.
    EXPECT_EQ(wam_Root.objets.last->animations.last->animatedFlag, 1);
}

TEST_F(WamDescriptionTest, ErrorsNameTheLine) {
    // Line numbers count from 1, and the error quotes the offending word where there is one.
    // 4294967296 is 2 to the power 32, the first value too large for 32 bits. The digits 123
    // cannot be paired into bytes, and 0102 gives 2 bytes where 6 are needed.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"lieu a 1\nplace b 2\n", "line 2: unknown record: place"},
        {"lieu a\n", "line 1: missing words"},
        {"lieu a 1 2\n", "line 1: too many words"},
        {"lieu a one\n", "line 1: not a 32-bit number: one"},
        {"lieu a 4294967296\n", "line 1: not a 32-bit number: 4294967296"},
        {"point 1 x 2\n", "line 1: not a number: x"},
        {"chunk DEC0DE42 123\n", "line 1: odd number of hexadecimal digits: 123"},
        {"chunk XYZ -\n", "line 1: not a 32-bit hexadecimal number: XYZ"},
        {"extra12 0102 0708090a0b0c\n", "line 1: expected 6 bytes"},
        {"animation32 WW 1 1 1 0 0 0 -\n", "line 1: the state is one letter: WW"},
        {"path 7 x\n", "line 1: path index 0 to 6"},
        {"lieu a 1\nversion 2.08\n", "line 2: the version comes first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const st::DescriptionResult result = st::BuildFromDescription(c.text);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
    }
    // Comments and blank lines alone are no error: the result is the bare header that a default
    // writer gives.
    const st::DescriptionResult empty = st::BuildFromDescription("# nothing\n\n");
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.bytes, st::WamWriter().Bytes());
    // Description errors come back in the result only; the game's own reports stay empty.
    EXPECT_THAT(TakeReports(), IsEmpty());
}

} // namespace
