/*
 * Checks how the scene reader turns a file of chunks into the linked records under wam_Root, what
 * it reports on the way, and the lookups that walk those records. Tests build a file with
 * WamWriter, store it with WriteScene, load it with wam_load_game, then compare the lists and the
 * texts from TakeReports. A record in the file does not name its parent: it goes under the latest
 * record of the parent's kind, so the order of the Add calls shapes the tree. The loaded scene and
 * the pending reports are shared state, so reports are taken after a load before the next one is
 * judged.
 */
#include "engine/base/memory.h"
#include "engine/scene/wam.h"
#include "game1/scene/z3d.h"
#include "platform/memory.h"
#include "tests/game1/scene/scene_fixture.h"
#include "tools/scene/wam_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using scene_testing::SceneTest;
using testing::ElementsAre;
using testing::IsEmpty;
namespace st = scene_tool;

using WamReaderTest = SceneTest;

// Follows the next links from first until null and never looks at last, so a broken chain shows up
// as a wrong count. The pointers lead into the loaded scene and must not be used after it is freed
// or replaced.
template <class T> std::vector<T*> ToVector(const wam_list<T>& list) {
    std::vector<T*> out;
    for (T* r = list.first; r != nullptr; r = r->next)
        out.push_back(r);
    return out;
}

// The place as the reader's reports spell it. Chunks are counted from 0, and the offset is that of
// the chunk's 8-byte header from the start of the file, the file header included.
std::string Where(const std::string& file, int chunk, std::size_t offset) {
    return file + ", chunk " + std::to_string(chunk) + " at offset " + std::to_string(offset);
}

// Every name field of the loaded scene ends within its field.
void ExpectNamesTerminated() {
    // The search is limited to the field's own size, so a missing terminator fails the check
    // instead of running on into the next field as strlen would.
    const auto terminated = [](const char* field, std::size_t size) {
        EXPECT_NE(std::memchr(field, '\0', size), nullptr);
    };
    // The walk goes by the lists, so it also holds for an empty scene and for one that a failed
    // load left in place.
    for (lieu* l : ToVector(wam_Root.lieux)) {
        terminated(l->name, sizeof l->name);
        for (vue* v : ToVector(l->vues)) {
            terminated(v->name, sizeof v->name);
            for (destination* d : ToVector(v->destinations)) {
                terminated(d->video, sizeof d->video);
                for (id_spf* s : ToVector(d->spfs))
                    terminated(s->name, sizeof s->name);
            }
            for (zclic* z : ToVector(v->zones))
                terminated(z->name, sizeof z->name);
        }
        for (lien* k : ToVector(l->liens))
            terminated(k->scene, sizeof k->scene);
    }
    for (son* s : ToVector(wam_Root.sons)) {
        terminated(s->name, sizeof s->name);
        for (const auto& wav : s->wav)
            terminated(wav, sizeof wav);
    }
    for (objet_spw* o : ToVector(wam_Root.objets)) {
        terminated(o->name, sizeof o->name);
        terminated(o->prefix, sizeof o->prefix);
        terminated(o->objectName, sizeof o->objectName);
        for (animation* a : ToVector(o->animations))
            terminated(a->nextAnimation, sizeof a->nextAnimation);
    }
}

// The numbers differ from one another, so two fields read in the wrong order cannot pass. The
// extra pair 16, 17 is carried by the 132-byte form only; the 124-byte form leaves it out.
st::Son ASon() {
    st::Son s;
    s.id = 2;
    s.name = "riviere";
    s.x = 1.5f;
    s.y = -2.0f;
    s.z = 3.25f;
    s.scale = 0.5f;
    s.level1 = 11;
    s.level2 = 12;
    s.copied = 13;
    s.kept = {14, 15};
    s.chance = {100, 20, 30, 40};
    s.wav = {"eau1.apc", "eau2.apc", "", ""};
    s.extra = {16, 17};
    return s;
}

// All fields are filled, whichever form the caller writes. The shorter forms drop the tail: 32
// bytes end before startFrame, 40 bytes before initialState. A test can thus tell a field that was
// not carried, read as 0, from one that was.
st::Animation AnAnimation(char state, int number) {
    st::Animation a;
    a.state = state;
    a.number = number;
    a.vueId = 10;
    a.previousVueId = 9;
    a.kept = 21;
    a.pause = 22;
    a.clickValue = 2;
    a.nextAnimation = "W3";
    a.startFrame = 4;
    a.endValue = -1;
    a.initialState = 1;
    a.animatedFlag = 1;
    return a;
}

// A scene with every record kind, in an order that puts each after its parent.
st::WamWriter FullScene() {
    // The order below matters twice: it decides the parents, and it fixes the chunk numbers that
    // reports quote. Counted from 0, the end chunk is number 21.
    st::WamWriter w;
    st::Extra extra;
    extra.texts = {"a", "b", "c", "d"};
    extra.value1 = {1, 2, 3, 4, 5, 6};
    extra.value2 = {7, 8, 9, 10, 11, 12};
    w.Add(extra);
    w.Add(st::Lieu{"village", 1});
    w.Add(st::Vue{"IR010", 10, {1, 2, 3}});
    st::Destination d;
    d.video = "ir10_11.hnm";
    d.targetVueId = 11;
    d.kept = 5;
    d.aimFlag = 1;
    d.turnYaw = 0.5f;
    d.turnPitch = -0.25f;
    d.arrivalYaw = 1.5f;
    d.arrivalPitch = 0.125f;
    w.Add(d);
    w.Add(st::IdSpf{"Ash"});
    w.Add(st::IdSpf{"Brume"});
    // Points go to the latest zone, so this one takes the next two and "Porte" takes the one after
    // it.
    w.Add(st::Zclic{1, 11, "vers11"});
    w.Add(st::Point{1, 2, 3});
    w.Add(st::Point{4, 5, 6});
    w.Add(st::Zclic{3, 0, "Porte"});
    w.Add(st::Point{7, 8, 9});
    w.Add(st::Bruitage{2, 0.5f, 1.0f, 2.0f});
    // A new view becomes the parent for later exits, zones and noises. None follow for this one,
    // so its lists must stay empty.
    w.Add(st::Vue{"IR011", 11, {0, 8, 9}}, st::VueForm::Short28);
    w.Add(st::Lien{7, 11, 20, "foret.wam"});
    w.Add(st::Lieu{"second", 2});
    w.Add(st::Vue{"IR020", 20, {}});
    w.Add(ASon(), st::SonForm::Long132);
    w.Add(st::ObjetSpw{"ash", "AS", 99, "Ash", 1});
    w.Add(AnAnimation('W', 1));
    w.Add(AnAnimation('W', 3), st::AnimationForm::Base32);
    w.PathOverride(0, "c:\\warp");
    w.End();
    // Written after the end chunk on purpose: the reader must leave it alone, which the two-place
    // count in the test below relies on.
    w.Add(st::Lieu{"after the end", 3});
    return w;
}

TEST_F(WamReaderTest, EveryRecordKindLinksUnderItsParent) {
    const std::string bytes = FullScene().Bytes();
    ASSERT_TRUE(wam_load_game(WriteScene("full.wam", bytes)));
    // The place after the end chunk is not read, and that is told.
    const std::size_t end = bytes.size() - 8 - 28;
    // The end chunk is a bare 8-byte header and the stray place takes 28 bytes (8 of header, 20 of
    // payload). Counting both back from the end of the file gives the offset of the end chunk,
    // which is the one the report names.
    EXPECT_THAT(TakeReports(), ElementsAre("erreur: wam_load_game(" + Where("wam\\full.wam", 21, end) +
                                           "): 28 bytes after the end chunk are not read"));
    EXPECT_EQ(wam_get_file_version(), 208);

    // The file holds these values as single bytes; copying them to int makes the comparison and
    // its failure text work with numbers instead of characters.
    EXPECT_THAT(std::vector<int>(wam_Root.extra1, wam_Root.extra1 + 6), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_THAT(std::vector<int>(wam_Root.extra2, wam_Root.extra2 + 6), ElementsAre(7, 8, 9, 10, 11, 12));

    const auto places = ToVector(wam_Root.lieux);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_STREQ(places[0]->name, "village");
    EXPECT_EQ(places[0]->id, 1);
    EXPECT_STREQ(places[1]->name, "second");

    const auto views = ToVector(places[0]->vues);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_STREQ(views[0]->name, "IR010");
    EXPECT_EQ(views[0]->id, 10);
    EXPECT_THAT(views[0]->further, ElementsAre(1, 2, 3));
    EXPECT_STREQ(views[1]->name, "IR011");
    // This view was written in its 28-byte form, so the first further number is 0 and the other
    // two keep their places.
    EXPECT_THAT(views[1]->further, ElementsAre(0, 8, 9));
    ASSERT_EQ(ToVector(places[1]->vues).size(), 1u);
    EXPECT_EQ(places[1]->vues.first->id, 20);

    const auto exits = ToVector(views[0]->destinations);
    ASSERT_EQ(exits.size(), 1u);
    const destination& d = *exits[0];
    EXPECT_STREQ(d.video, "ir10_11.hnm");
    EXPECT_EQ(d.targetVueId, 11);
    EXPECT_EQ(d.kept, 5);
    EXPECT_EQ(d.aimFlag, 1);
    EXPECT_EQ(d.turnYaw, 0.5f);
    EXPECT_EQ(d.turnPitch, -0.25f);
    EXPECT_EQ(d.arrivalYaw, 1.5f);
    EXPECT_EQ(d.arrivalPitch, 0.125f);
    // The two names hang under the exit, not under the view, since an exit was the latest possible
    // parent when they were read.
    const auto spfs = ToVector(d.spfs);
    ASSERT_EQ(spfs.size(), 2u);
    EXPECT_STREQ(spfs[0]->name, "Ash");
    EXPECT_STREQ(spfs[1]->name, "Brume");

    const auto zones = ToVector(views[0]->zones);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0]->type, 1);
    EXPECT_EQ(zones[0]->id, 11);
    EXPECT_STREQ(zones[0]->name, "vers11");
    const auto points = ToVector(zones[0]->points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->x, 1.0f);
    EXPECT_EQ(points[1]->z, 6.0f);
    EXPECT_STREQ(zones[1]->name, "Porte");
    ASSERT_EQ(ToVector(zones[1]->points).size(), 1u);
    EXPECT_EQ(zones[1]->points.first->y, 8.0f);

    const auto sounds = ToVector(views[0]->bruitages);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->sonId, 2);
    EXPECT_EQ(sounds[0]->p0, 0.5f);
    EXPECT_EQ(sounds[0]->p2, 2.0f);
    // Sound 2 is in this same scene, yet the load leaves the pointer null: it stores the number
    // only and does not join the two records.
    EXPECT_EQ(sounds[0]->sound, nullptr);
    EXPECT_EQ(views[1]->destinations.first, nullptr);
    EXPECT_EQ(views[1]->zones.first, nullptr);

    const auto links = ToVector(places[0]->liens);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->kept, 7);
    EXPECT_EQ(links[0]->fromVueId, 11);
    EXPECT_EQ(links[0]->targetVueId, 20);
    EXPECT_STREQ(links[0]->scene, "foret.wam");

    ASSERT_EQ(ToVector(wam_Root.sons).size(), 1u);
    const son& s = *wam_Root.sons.first;
    EXPECT_EQ(s.id, 2);
    EXPECT_STREQ(s.name, "riviere");
    EXPECT_EQ(s.placement.x, 1.5f);
    EXPECT_EQ(s.placement.y, -2.0f);
    EXPECT_EQ(s.placement.z, 3.25f);
    EXPECT_EQ(s.placement.scale, 0.5f);
    EXPECT_EQ(s.placement.level1, 11);
    EXPECT_EQ(s.placement.level2, 12);
    EXPECT_EQ(s.placement.copied, 13);
    EXPECT_THAT(s.kept, ElementsAre(14, 15));
    EXPECT_THAT(s.chance, ElementsAre(100, 20, 30, 40));
    EXPECT_STREQ(s.wav[0], "eau1.apc");
    EXPECT_STREQ(s.wav[1], "eau2.apc");
    EXPECT_STREQ(s.wav[2], "");
    EXPECT_THAT(s.extra, ElementsAre(16, 17));

    ASSERT_EQ(ToVector(wam_Root.objets).size(), 1u);
    const objet_spw& o = *wam_Root.objets.first;
    EXPECT_STREQ(o.name, "ash");
    EXPECT_STREQ(o.prefix, "AS");
    EXPECT_EQ(o.defNameId, 99);
    EXPECT_STREQ(o.objectName, "Ash");
    EXPECT_EQ(o.kind, 1);
    const auto anims = ToVector(o.animations);
    ASSERT_EQ(anims.size(), 2u);
    const animation& a = *anims[0];
    EXPECT_EQ(a.state, 'W');
    EXPECT_EQ(a.number, 1);
    EXPECT_EQ(a.vueId, 10);
    EXPECT_EQ(a.previousVueId, 9);
    EXPECT_EQ(a.kept, 21);
    EXPECT_EQ(a.pause, 22);
    EXPECT_EQ(a.clickValue, 2);
    EXPECT_STREQ(a.nextAnimation, "W3");
    EXPECT_EQ(a.startFrame, 4);
    EXPECT_EQ(a.endValue, -1);
    EXPECT_EQ(a.initialState, 1);
    EXPECT_EQ(a.animatedFlag, 1);
    // The second animation was written in the 32-byte form; it still lands after the first in the
    // same object's list.
    EXPECT_EQ(anims[1]->number, 3);
}

// One record read from a chunk of each accepted size: what the size carries is read, the rest is 0.
TEST_F(WamReaderTest, SizeVariants) {
    st::WamWriter w;
    w.Add(st::Lieu{"p", 1});
    w.Add(st::Vue{"full", 1, {4, 5, 6}});
    w.Add(st::Vue{"short", 2, {4, 5, 6}}, st::VueForm::Short28);
    w.Add(st::Zclic{3, 7, "named"});
    // The 8-byte form holds the type and the id only, so the name given here must not turn up in
    // the loaded zone.
    w.Add(st::Zclic{3, 8, "dropped"}, st::ZclicForm::Bare8);
    w.Add(ASon(), st::SonForm::Short124);
    w.Add(st::ObjetSpw{"o28", "AB", 1, "dropped", 1}, st::ObjetForm::Kind28);
    w.Add(st::ObjetSpw{"o44", "CD", 2, "sixteen_chars_ok", 2}, st::ObjetForm::Name44);
    // Exactly 32 characters fill the name's space in the file, leaving no room for a terminator
    // there.
    w.Add(st::ObjetSpw{"o60", "EF", 3, "a_name_of_exactly_32_characters_", 3}, st::ObjetForm::Name60);
    // Any other size: the first three fields only.
    w.Chunk(st::kTagObjetSpw,
            st::Payload(st::ObjetSpw{"o24", "GH", 4, "", 2}, st::ObjetForm::Kind28).substr(0, 24));
    // All three animations follow the fourth object and so belong to it; they are looked up under
    // objects[3] below.
    w.Add(AnAnimation('A', 1), st::AnimationForm::Base32);
    w.Add(AnAnimation('B', 1), st::AnimationForm::Frames40);
    w.Add(AnAnimation('C', 1), st::AnimationForm::Full48);
    ASSERT_TRUE(wam_load_game(WriteScene("sizes.wam", w)));
    EXPECT_THAT(TakeReports(), IsEmpty());

    const auto views = ToVector(wam_Root.lieux.first->vues);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_THAT(views[0]->further, ElementsAre(4, 5, 6));
    EXPECT_STREQ(views[1]->name, "short");
    EXPECT_EQ(views[1]->id, 2);
    EXPECT_THAT(views[1]->further, ElementsAre(0, 5, 6));

    const auto zones = ToVector(views[1]->zones);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_STREQ(zones[0]->name, "named");
    EXPECT_EQ(zones[1]->type, 3);
    EXPECT_EQ(zones[1]->id, 8);
    EXPECT_STREQ(zones[1]->name, "");

    // The 8 bytes between the 124-byte and the 132-byte form are the extra pair, so here it reads
    // as 0, 0.
    EXPECT_THAT(wam_Root.sons.first->extra, ElementsAre(0, 0));
    EXPECT_STREQ(wam_Root.sons.first->wav[1], "eau2.apc");

    const auto objects = ToVector(wam_Root.objets);
    ASSERT_EQ(objects.size(), 4u);
    // The last row is the 24-byte chunk. It was cut from a 28-byte one whose kind was 2; the cut
    // takes away the final 4 bytes, so kind reads as 0 while the name, prefix and number survive.
    const struct {
        const char* objectName;
        int kind;
    } objectCases[] = {{"", 1}, {"sixteen_chars_ok", 2}, {"a_name_of_exactly_32_characters_", 3}, {"", 0}};
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(objects[i]->name);
        // The objects were written with the numbers 1 to 4 in file order, so index + 1 checks both
        // the value and the order.
        EXPECT_EQ(objects[i]->defNameId, static_cast<int>(i) + 1);
        EXPECT_STREQ(objects[i]->objectName, objectCases[i].objectName);
        EXPECT_EQ(objects[i]->kind, objectCases[i].kind);
    }

    const auto anims = ToVector(objects[3]->animations);
    ASSERT_EQ(anims.size(), 3u);
    // Each row adds what the larger chunk adds: nothing of the tail at 32 bytes, the start and end
    // at 40, the two flags at 48.
    const struct {
        int start, end, initial, animated;
    } animCases[] = {{0, 0, 0, 0}, {4, -1, 0, 0}, {4, -1, 1, 1}};
    for (std::size_t i = 0; i < anims.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(anims[i]->clickValue, 2);
        EXPECT_EQ(anims[i]->startFrame, animCases[i].start);
        EXPECT_EQ(anims[i]->endValue, animCases[i].end);
        EXPECT_EQ(anims[i]->initialState, animCases[i].initial);
        EXPECT_EQ(anims[i]->animatedFlag, animCases[i].animated);
    }
}

TEST_F(WamReaderTest, SceneHeaderBlockSizes) {
    st::Extra extra;
    extra.texts = {"t1", "t2", "t3", "t4"};
    extra.value1 = {1, 2, 3, 4, 5, 6};
    extra.value2 = {9, 9, 9, 9, 9, 9};
    // The value first is what extra1[0] must hold: 1 when the block was read, 0 when it was not.
    // Multiplied by 9 it also gives the expected extra2[5], which is 9 or 0.
    const struct {
        const char* name;
        std::string payload;
        int first;
    } cases[] = {
        {"1052 bytes", st::Payload(extra, st::ExtraForm::Full1052), 1},
        {"12 bytes", st::Payload(extra, st::ExtraForm::Short12), 1},
        {"another size: nothing read", st::Payload(extra, st::ExtraForm::Short12) + "xx", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        st::WamWriter w;
        // The payload goes in as a raw chunk because the writer's own forms cannot produce the
        // 14-byte block. That size is passed over without a report, unlike a wrong size in the
        // records of the next test.
        w.Chunk(st::kTagExtra, c.payload).Add(st::Lieu{"p", 1});
        ASSERT_TRUE(wam_load_game(WriteScene("extra.wam", w)));
        EXPECT_THAT(TakeReports(), IsEmpty());
        EXPECT_EQ(wam_Root.extra1[0], c.first);
        EXPECT_EQ(wam_Root.extra2[5], c.first * 9);
    }
}

// A reader of one layout reports any other size, reads what the chunk holds of its layout (the rest
// 0), and the next chunk is read from where the declared size puts it.
TEST_F(WamReaderTest, AWrongSizeIsReportedAndTheNextChunkStillReads) {
    st::Destination exit;
    exit.video = "travel.hnm";
    exit.targetVueId = 12;
    exit.arrivalPitch = 0.75f;
    // Each case names the reader function as its report does and gives a payload of the proper
    // size, which the loop below then lengthens or shortens. The value at the end of the layout is
    // never 0 in the full payload, so reading 0 means that it was not reached.
    const struct {
        const char* reader;
        std::uint32_t tag;
        std::string payload;
        // the record read, found from the scene, and a field at the end of its layout
        std::function<std::int64_t()> lastField;
    } cases[] = {
        {"wam_read_new_lieuADR", st::kTagLieu, st::Payload(st::Lieu{"L2", 77}),
         [] { return wam_Root.lieux.last->id; }},
        {"wam_read_new_vueADR", st::kTagVue, st::Payload(st::Vue{"V2", 12, {1, 2, 3}}),
         [] { return wam_Root.lieux.first->vues.last->id; }},
        {"wam_read_new_destinationADR", st::kTagDestination, st::Payload(exit),
         [] {
             // The common return type is an integer, and 0.75 would be cut to 0 as if it had not
             // been read; times 4 it becomes 3.
             return static_cast<std::int64_t>(
                 wam_Root.lieux.first->vues.first->destinations.last->arrivalPitch * 4);
         }},
        {"wam_read_new_id_spfADR", st::kTagIdSpf, st::Payload(st::IdSpf{"a_name_of_exactly_32_characters_"}),
         [] { return wam_Root.lieux.first->vues.first->destinations.first->spfs.last->name[31]; }},
        {"wam_read_new_point_zclicADR", st::kTagPointZclic, st::Payload(st::Point{0, 0, 5}),
         [] {
             return static_cast<std::int64_t>(wam_Root.lieux.first->vues.first->zones.first->points.last->z);
         }},
        {"wam_read_new_bruitageADR", st::kTagBruitage, st::Payload(st::Bruitage{4, 0, 0, 6}),
         [] { return static_cast<std::int64_t>(wam_Root.lieux.first->vues.first->bruitages.last->p2); }},
        {"wam_read_new_lienADR", st::kTagLien, st::Payload(st::Lien{0, 1, 2, "sixteen_chars_ok"}),
         [] { return wam_Root.lieux.first->liens.last->scene[15]; }},
    };
    for (const auto& c : cases) {
        for (const bool longer : {true, false}) {
            SCOPED_TRACE(std::string(c.reader) + (longer ? " longer" : " shorter"));
            st::WamWriter w;
            w.Add(st::Lieu{"L1", 1});
            w.Add(st::Vue{"V1", 10, {}});
            w.Add(st::Destination{});
            w.Add(st::Zclic{1, 11, "z"});
            // Taken before the chunk is added, so it is where that chunk's header will start. Four
            // chunks come before it, which makes it number 4.
            const std::size_t offset = w.Bytes().size();
            // The long variant adds 4 bytes of filler after the layout. The short one loses its
            // last 8 bytes, and the field that lastField looks at goes with them.
            const std::string payload =
                longer ? c.payload + std::string(4, '\xEE') : c.payload.substr(0, c.payload.size() - 8);
            w.Chunk(c.tag, payload);
            // The declared size and the payload agree, so this object starts where the reader
            // expects it. Reading it correctly shows that the reader moved on by the declared size
            // and not by the size of its own layout.
            w.Add(st::ObjetSpw{"next", "NX", 5, "Ash", 1});
            ASSERT_TRUE(wam_load_game(WriteScene("size.wam", w)));

            const std::string expected = "erreur: " + std::string(c.reader) + "(): err taille_info " +
                                         std::to_string(payload.size()) + " (" +
                                         Where("wam\\size.wam", 4, offset) + ")";
            EXPECT_THAT(TakeReports(), ElementsAre(expected));
            // Views come in two known sizes, 28 and 32 bytes, and the size picks the layout. The
            // variants here have 36 and 24 bytes, which match neither, so no field is read in
            // either direction.
            if (c.tag == st::kTagVue) {
                // A view of an unknown size is linked empty.
                EXPECT_EQ(c.lastField(), 0);
                EXPECT_STREQ(wam_Root.lieux.first->vues.last->name, "");
            } else if (longer) {
                EXPECT_NE(c.lastField(), 0);
            } else {
                EXPECT_EQ(c.lastField(), 0);
            }
            ASSERT_NE(wam_Root.objets.first, nullptr);
            EXPECT_STREQ(wam_Root.objets.first->name, "next");
            EXPECT_EQ(wam_Root.objets.first->defNameId, 5);
            // A short chunk can end in the middle of a name, so the terminators are checked again
            // for each variant.
            ExpectNamesTerminated();
        }
    }
}

TEST_F(WamReaderTest, ARecordBeforeItsParentIsReportedAndNotLinked) {
    // For each kind of child, parents writes only what stands above the missing parent: a zone
    // needs a view, so its case has a place but no view. The orphan is then added with no possible
    // parent before it.
    const struct {
        const char* message;
        std::function<void(st::WamWriter&)> parents;
        std::function<void(st::WamWriter&)> orphan;
    } cases[] = {
        {"wam_add_vue() p=NULL", [](st::WamWriter&) {},
         [](st::WamWriter& w) {
             w.Add(st::Vue{"v", 1, {}});
         }},
        {"wam_add_lien() p=NULL", [](st::WamWriter&) {}, [](st::WamWriter& w) { w.Add(st::Lien{}); }},
        {"wam_add_destination() p=NULL", [](st::WamWriter& w) { w.Add(st::Lieu{}); },
         [](st::WamWriter& w) { w.Add(st::Destination{}); }},
        {"wam_add_zclic() p=NULL", [](st::WamWriter& w) { w.Add(st::Lieu{}); },
         [](st::WamWriter& w) { w.Add(st::Zclic{}); }},
        {"wam_add_bruitage() p=NULL", [](st::WamWriter& w) { w.Add(st::Lieu{}); },
         [](st::WamWriter& w) { w.Add(st::Bruitage{}); }},
        {"wam_add_id_spf() p=NULL", [](st::WamWriter& w) { w.Add(st::Lieu{}).Add(st::Vue{}); },
         [](st::WamWriter& w) { w.Add(st::IdSpf{"x"}); }},
        {"z3d_add_point() p=NULL", [](st::WamWriter& w) { w.Add(st::Lieu{}).Add(st::Vue{}); },
         [](st::WamWriter& w) { w.Add(st::Point{}); }},
        {"wam_add_animation() p=NULL", [](st::WamWriter&) {},
         [](st::WamWriter& w) { w.Add(st::Animation{}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        st::WamWriter w;
        c.parents(w);
        c.orphan(w);
        // A record after the orphan shows that the load went on. In the animation case it also
        // shows that an orphan is not kept back for an object that comes later.
        w.Add(st::ObjetSpw{"o", "AB", 1, "x", 1});
        ASSERT_TRUE(wam_load_game(WriteScene("orphan.wam", w)));
        EXPECT_THAT(TakeReports(), ElementsAre(std::string("erreur: ") + c.message));
        EXPECT_EQ(wam_Root.objets.first->animations.first, nullptr);
        // Some cases write no place at all, and others write a place without a view, so both
        // levels are tested for null before going deeper.
        if (wam_Root.lieux.first != nullptr) {
            EXPECT_EQ(wam_Root.lieux.first->liens.first, nullptr);
            if (vue* v = wam_Root.lieux.first->vues.first) {
                EXPECT_EQ(v->destinations.first, nullptr);
                EXPECT_EQ(v->zones.first, nullptr);
            }
        }
    }
}

TEST_F(WamReaderTest, AddingToANullParentOrANullRecordIsReported) {
    // The braces set all fields to zero, so the lists start empty with null ends and any link made
    // by mistake can be seen afterwards.
    wam_root root{};
    lieu place{};
    vue view{};
    destination exit{};
    zclic zone{};
    objet_spw object{};
    lien link{};
    son sound{};
    bruitage noise{};
    id_spf spf{};
    point_zclic point{};
    animation anim{};
    const struct {
        const char* message; // null: no report
        // True passes a null parent with a real record, false a real parent with a null record.
        // Exactly one of the two is null in each call, so each half of the check is tried by
        // itself.
        std::function<void(bool nullParent)> add;
    } cases[] = {
        {nullptr, [&](bool p) { wam_add_lieu(p ? nullptr : &root, p ? &place : nullptr); }},
        {nullptr, [&](bool p) { wam_add_objet_spw(p ? nullptr : &root, p ? &object : nullptr); }},
        {"wam_add_son() p=NULL", [&](bool p) { wam_add_son(p ? nullptr : &root, p ? &sound : nullptr); }},
        {"wam_add_vue() p=NULL", [&](bool p) { wam_add_vue(p ? nullptr : &place, p ? &view : nullptr); }},
        {"wam_add_lien() p=NULL", [&](bool p) { wam_add_lien(p ? nullptr : &place, p ? &link : nullptr); }},
        {"wam_add_destination() p=NULL",
         [&](bool p) { wam_add_destination(p ? nullptr : &view, p ? &exit : nullptr); }},
        {"wam_add_zclic() p=NULL", [&](bool p) { wam_add_zclic(p ? nullptr : &view, p ? &zone : nullptr); }},
        {"wam_add_bruitage() p=NULL",
         [&](bool p) { wam_add_bruitage(p ? nullptr : &view, p ? &noise : nullptr); }},
        {"wam_add_id_spf() p=NULL", [&](bool p) { wam_add_id_spf(p ? nullptr : &exit, p ? &spf : nullptr); }},
        {"wam_add_animation() p=NULL",
         [&](bool p) { wam_add_animation(p ? nullptr : &object, p ? &anim : nullptr); }},
        {"z3d_add_point() p=NULL", [&](bool p) { z3d_add_point(p ? nullptr : &zone, p ? &point : nullptr); }},
    };
    // The report says p=NULL in both directions, so the text alone does not tell which of the two
    // arguments was missing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message != nullptr ? c.message : "no report");
        for (const bool nullParent : {true, false}) {
            c.add(nullParent);
            const auto reports = TakeReports();
            if (c.message != nullptr) {
                EXPECT_THAT(reports, ElementsAre(std::string("erreur: ") + c.message));
            } else {
                EXPECT_THAT(reports, IsEmpty());
            }
        }
    }
    // Nothing was linked anywhere.
    EXPECT_EQ(root.lieux.first, nullptr);
    EXPECT_EQ(root.objets.first, nullptr);
    EXPECT_EQ(root.sons.first, nullptr);
    EXPECT_EQ(place.vues.first, nullptr);
    EXPECT_EQ(place.liens.first, nullptr);
    EXPECT_EQ(view.destinations.first, nullptr);
    EXPECT_EQ(view.zones.first, nullptr);
    EXPECT_EQ(view.bruitages.first, nullptr);
    EXPECT_EQ(exit.spfs.first, nullptr);
    EXPECT_EQ(object.animations.first, nullptr);
    EXPECT_EQ(zone.points.first, nullptr);

    // Records are appended at the tail, in order.
    point_zclic more[3]{};
    // The function returns 1 when the record was linked and, as the last line of the test shows, 0
    // when it was refused.
    for (point_zclic& p : more)
        EXPECT_EQ(z3d_add_point(&zone, &p), 1);
    // The list holds the very addresses that were passed in, without copying, so a record must
    // outlive the list it was added to.
    EXPECT_EQ(zone.points.first, &more[0]);
    EXPECT_EQ(more[0].next, &more[1]);
    EXPECT_EQ(more[1].next, &more[2]);
    EXPECT_EQ(zone.points.last, &more[2]);
    EXPECT_EQ(z3d_add_point(nullptr, &point), 0);
}

TEST_F(WamReaderTest, ChunksThatBuildNoRecordAreSkipped) {
    st::WamWriter w;
    w.Add(st::Lieu{"p", 1});
    for (int i = 0; i < st::kPathTagCount; ++i)
        w.PathOverride(i, "c:\\elsewhere");
    // These two tags are known to the reader although they build nothing, so they pass without a
    // report. The two written after them are unknown and each give one.
    w.Chunk(0xDEC0DE08, "abc").Chunk(0xDEC0DE0A, "");
    const std::size_t unknown = w.Bytes().size();
    // With one place, seven path chunks and the two above before it, this chunk is number 10. Its
    // 8 bytes of header and 8 of payload put the next unknown tag 16 bytes further on.
    w.Chunk(0xDEC0DE18, "12345678").Chunk(0x12345678, "zz");
    w.Add(st::Vue{"v", 3, {}});
    ASSERT_TRUE(wam_load_game(WriteScene("skip.wam", w)));
    // The first pass counts nothing for them, so the size total agrees; a tag the format does not have is
    // told, as one changed bit makes it.
    EXPECT_THAT(TakeReports(),
                ElementsAre("erreur: wam_load_game(" + Where("wam\\skip.wam", 10, unknown) +
                                "): unknown tag 0xDEC0DE18 skipped",
                            "erreur: wam_load_game(" + Where("wam\\skip.wam", 11, unknown + 16) +
                                "): unknown tag 0x12345678 skipped"));
    // The size is that of the records in memory, not of the chunks in the file. Only the place and
    // the view count; the other eleven chunks add nothing.
    EXPECT_EQ(wam_compute_size("wam\\skip.wam"), static_cast<int>(sizeof(lieu) + sizeof(vue)));
    EXPECT_EQ(wam_Root.lieux.first->vues.first->id, 3);
    // A path chunk is accepted but not applied: the path stays empty after the load.
    EXPECT_STREQ(wam_Root.paths[0], "");
}

TEST_F(WamReaderTest, AFileWithoutRecordsDoesNotLoadAndKeepsTheLoadedScene) {
    // This scene has to survive all the failed loads below. They stop before the old scene is
    // freed, because the file turns out to hold nothing to build.
    ASSERT_TRUE(wam_load_game(WriteScene("a.wam", st::WamWriter().Add(st::Lieu{"kept", 1}))));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"an end chunk first", st::WamWriter().End().Add(st::Lieu{"x", 2}).Bytes()},
        {"only a header", st::WamWriter().Bytes()},
        {"shorter than a header", std::string("WAM  2.08")},
        {"empty", std::string()},
        {"path overrides only", st::WamWriter().PathOverride(2, "x").Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(wam_load_game(WriteScene("none.wam", c.bytes)));
        // A size of 0 is the answer both for a file without records and for a missing file, so the
        // caller cannot tell the two apart by it.
        EXPECT_EQ(wam_compute_size("wam\\none.wam"), 0);
        ASSERT_NE(wam_Root.lieux.first, nullptr);
        EXPECT_STREQ(wam_Root.lieux.first->name, "kept");
    }
    EXPECT_FALSE(wam_load_game("wam\\missing.wam"));
    EXPECT_EQ(wam_compute_size("wam\\missing.wam"), 0);
    EXPECT_STREQ(wam_Root.lieux.first->name, "kept");
}

TEST_F(WamReaderTest, ABlockThatCannotBeAllocatedFailsTheLoadAndFreesTheOldScene) {
    ASSERT_TRUE(wam_load_game(WriteScene("a.wam", st::WamWriter().Add(st::Lieu{"old", 1}))));
    // Counted while the old scene is loaded, so its block is included.
    const int allocations = mem_GetCounters().allocations;
    // Only the next allocation fails, which is the scene block of the load that follows.
    platform::FailNextAllocations(1);
    EXPECT_FALSE(wam_load_game(WriteScene("b.wam", st::WamWriter().Add(st::Lieu{"new", 1}))));
    EXPECT_THAT(TakeReports(), ElementsAre("erreur: Memory Full (wam file)"));
    EXPECT_EQ(wam_Root.lieux.first, nullptr);
    // One block less than before: the old scene was freed and nothing took its place. A load that
    // fails for want of memory thus leaves no scene at all, unlike one that finds no records.
    EXPECT_EQ(mem_GetCounters().allocations, allocations - 1);

    // The same file loads once memory can be had again, so the failure left nothing behind that
    // blocks a later load.
    ASSERT_TRUE(wam_load_game("wam\\b.wam"));
    wam_free_game();
    // Freeing a second time must change nothing: the count below is still only one lower, not two.
    wam_free_game();
    EXPECT_EQ(mem_GetCounters().allocations, allocations - 1);
    EXPECT_EQ(wam_Root.lieux.first, nullptr);
}

TEST_F(WamReaderTest, FileVersion) {
    // The version is the whole part times 100 plus the number after the point: 2.08 gives 2 * 100
    // + 8 = 208. The part after the point is read as a number and not as a fraction, so 2.8 gives
    // 208 too, and 3 gives 300. In ".WAM 2.08" the first point is followed by letters, which count
    // as 0, so the result is 200.
    const struct {
        std::string header;
        int version;
        const char* comparison; // the warning's word, or null for none
    } cases[] = {
        {"WAM  2.08", 208, nullptr},
        {"WAM  2.07", 207, "inferieure"},
        {"WAM  2.09", 209, "superieure"},
        {"WAM  2.8", 208, nullptr},
        {"WAM  3", 300, "superieure"},
        {"WAM  ", 0, "inferieure"},
        {".WAM 2.08", 200, "inferieure"}, // the first '.' of the header counts
        // Thirty-two bytes of text and no terminator.
        {"WAM  2.08" + std::string(23, 'x'), 208, nullptr},
        // Numbers too large for an int saturate.
        {"WAM  2.0" + std::string(24, '9'), 2147483647, "superieure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // The load succeeds whatever the header says; a different version only brings a warning.
        ASSERT_TRUE(wam_load_game(WriteScene("v.wam", st::WamWriter(c.header).Add(st::Lieu{"p", 1}))));
        EXPECT_EQ(wam_get_file_version(), c.version);
        if (c.comparison == nullptr) {
            EXPECT_THAT(TakeReports(), IsEmpty());
        } else {
            EXPECT_THAT(TakeReports(),
                        ElementsAre("erreur: wam_load_game(wam\\v.wam): Version de fichier .WAM(" +
                                    std::to_string(c.version) + ") " + c.comparison +
                                    " à celle de wam(208)"));
        }
        EXPECT_STREQ(wam_Root.lieux.first->name, "p");
    }
    EXPECT_EQ(wam_get_code_version(), 208);
}

TEST_F(WamReaderTest, NamesThatFillTheirFieldsStayWholeAndTerminated) {
    // These lengths fill the names' space in the file to the last byte, so no terminator is stored
    // there. The fields in memory must have room for one more, or the name would lose its last
    // character or run into the next field.
    const std::string n16(16, 'a'), n32(32, 'b'), n4(4, 'c');
    st::WamWriter w;
    w.Add(st::Lieu{n16, 1}).Add(st::Vue{n16, 2, {}});
    st::Destination d;
    d.video = n16;
    w.Add(d).Add(st::IdSpf{n32}).Add(st::Zclic{3, 1, n32}).Add(st::Lien{0, 2, 3, n16});
    st::Son s = ASon();
    s.name = n16;
    s.wav = {n16, n16, n16, n16};
    w.Add(s);
    w.Add(st::ObjetSpw{n16, n4, 1, n32, 2});
    st::Animation a = AnAnimation('W', 1);
    a.nextAnimation = n4;
    w.Add(a);
    ASSERT_TRUE(wam_load_game(WriteScene("names.wam", w)));
    ExpectNamesTerminated();
    const vue& v = *wam_Root.lieux.first->vues.first;
    // Turning the field into a std::string reads up to the terminator, so a shortened name and one
    // that runs on would both differ from the original.
    EXPECT_EQ(std::string(wam_Root.lieux.first->name), n16);
    EXPECT_EQ(std::string(v.name), n16);
    EXPECT_EQ(std::string(v.destinations.first->video), n16);
    EXPECT_EQ(std::string(v.destinations.first->spfs.first->name), n32);
    EXPECT_EQ(std::string(v.zones.first->name), n32);
    EXPECT_EQ(std::string(wam_Root.lieux.first->liens.first->scene), n16);
    EXPECT_EQ(std::string(wam_Root.sons.first->wav[3]), n16);
    EXPECT_EQ(std::string(wam_Root.objets.first->prefix), n4);
    EXPECT_EQ(std::string(wam_Root.objets.first->objectName), n32);
    EXPECT_EQ(std::string(wam_Root.objets.first->animations.first->nextAnimation), n4);
}

TEST_F(WamReaderTest, ACutFileKeepsWhatCameBeforeTheCut) {
    st::WamWriter w;
    w.Add(st::Lieu{"p", 1});
    // Taken between the two records, this is the offset of the view's chunk, and all the cuts
    // below are placed around it.
    const std::size_t secondChunk = w.Bytes().size();
    w.Add(st::Vue{"v", 2, {}});
    const std::string bytes = w.Bytes();
    // The first cut leaves 31 of the 32 bytes that the view declares, and the second leaves 5 of
    // the 8 bytes of its header. The third falls exactly between two chunks, so nothing is torn
    // and only the end chunk is missing.
    const struct {
        const char* name;
        std::size_t length;
        std::string report;
    } cases[] = {
        {"inside a payload", bytes.size() - 1,
         "wam_load_game(" + Where("wam\\cut.wam", 1, secondChunk) +
             "): size 32 runs past the end of the file"},
        {"inside a chunk header", secondChunk + 5,
         "wam_load_game(" + Where("wam\\cut.wam", 1, secondChunk) + "): truncated chunk header"},
        {"at a chunk's end", secondChunk,
         "wam_load_game(" + Where("wam\\cut.wam", 1, secondChunk) + "): the file ends without its end chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cut is made on the plain bytes. Other tests hand the writer itself to WriteScene,
        // and those scenes load without the report of a missing end chunk.
        ASSERT_TRUE(wam_load_game(WriteScene("cut.wam", bytes.substr(0, c.length))));
        EXPECT_THAT(TakeReports(), ElementsAre("erreur: " + c.report));
        ASSERT_NE(wam_Root.lieux.first, nullptr);
        EXPECT_EQ(wam_Root.lieux.first->vues.first, nullptr);
    }

    // An end tag before the file's end: what follows is not read, and told.
    st::WamWriter early;
    early.Add(st::Lieu{"p", 1}).End("x").Add(st::Vue{"v", 2, {}});
    ASSERT_TRUE(wam_load_game(WriteScene("cut.wam", early)));
    // The 40 bytes are the view's chunk, 8 of header and 32 of payload. The end chunk's own
    // one-byte payload is not counted among them.
    EXPECT_THAT(TakeReports(), ElementsAre("erreur: wam_load_game(" + Where("wam\\cut.wam", 1, secondChunk) +
                                           "): 40 bytes after the end chunk are not read"));
    EXPECT_EQ(wam_Root.lieux.first->vues.first, nullptr);
    // An end chunk that closes the file is no stray.
    ASSERT_TRUE(wam_load_game(WriteScene("cut.wam", st::WamWriter().Add(st::Lieu{"p", 1}).End("tail"))));
    EXPECT_THAT(TakeReports(), IsEmpty());

    // A declared size far past the end.
    st::WamWriter huge;
    // The largest 32-bit size: added to an offset in 32 bits it would wrap round to a small number
    // and seem to fit. The report must show it in full, as 4294967295 and not as -1.
    huge.Add(st::Lieu{"p", 1}).ChunkDeclaring(st::kTagVue, 0xFFFFFFFF, st::Payload(st::Vue{"v", 2, {}}));
    ASSERT_TRUE(wam_load_game(WriteScene("cut.wam", huge)));
    EXPECT_THAT(TakeReports(), ElementsAre("erreur: wam_load_game(" + Where("wam\\cut.wam", 1, secondChunk) +
                                           "): size 4294967295 runs past the end of the file"));
    EXPECT_EQ(wam_Root.lieux.first->vues.first, nullptr);
}

// Whatever the cut or the change of a chunk's size, the reader stays inside the file and the block (the
// sanitizers watch), and keeps every name terminated.
TEST_F(WamReaderTest, EveryCutAndEveryDeclaredSizeStaysSound) {
    const std::string bytes = FullScene().Bytes();
    // Runs from an empty file to the complete one, both included. The result of the load is not
    // looked at, since the shortest cuts hold no record and cannot load; then the scene of the
    // step before, if there is one, is checked again.
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        SCOPED_TRACE(length);
        wam_load_game(WriteScene("any.wam", bytes.substr(0, length)));
        ExpectNamesTerminated();
    }
    // The size field of each chunk of the scene, set to values around the real ones.
    std::vector<std::size_t> sizeFields;
    // Steps over the chunks by their own sizes: 4 bytes of tag, 4 of size, then the payload. The
    // size field is therefore at + 4, and the next chunk starts at + 8 + size. The walk does not
    // stop at the end chunk, so the place after it is included.
    for (std::size_t at = kWamHeaderSize; at + 8 <= bytes.size();) {
        sizeFields.push_back(at + 4);
        std::uint32_t size;
        // Copied byte by byte because a chunk may start at any offset, not only at one aligned for
        // a 32-bit read.
        std::memcpy(&size, bytes.data() + at + 4, 4);
        at += 8 + size;
    }
    for (const std::size_t field : sizeFields) {
        // A wrong size does more than change one record: the reader looks for the next header at
        // the wrong spot, so names and numbers from a payload may be taken for tags and sizes.
        for (const std::uint32_t size : {0u, 4u, 7u, 8u, 13u, 28u, 60u, 1052u, 5000u}) {
            std::string changed = bytes;
            std::memcpy(changed.data() + field, &size, 4);
            wam_load_game(WriteScene("any.wam", changed));
            ExpectNamesTerminated();
        }
    }
    // What the damaged files reported differs from case to case and is not compared; the texts are
    // taken and dropped.
    TakeReports();
}

TEST_F(WamReaderTest, Lookups) {
    st::WamWriter w;
    w.Add(st::Lieu{"p", 1});
    w.Add(st::Vue{"a", 10, {}});
    w.Add(st::Destination{"to11", 11});
    w.Add(st::Destination{"to12", 12});
    w.Add(st::Vue{"b", 11, {}});
    w.Add(st::Lieu{"q", 2});
    // The id 10 is used by a view in each place, so a search that stops at the first match would
    // miss the exit to 13.
    w.Add(st::Vue{"c", 10, {}});
    w.Add(st::Destination{"q10to13", 13});
    w.Add(st::ObjetSpw{"o", "AB", 0, "Ash", 1});
    w.Add(AnAnimation('W', 1));
    w.Add(AnAnimation('W', 3));
    w.Add(AnAnimation('X', 1));
    w.Add(st::ObjetSpw{"p", "CD", 0, "Brume", 1});
    ASSERT_TRUE(wam_load_game(WriteScene("find.wam", w)));

    lieu* first = wam_Root.lieux.first;
    EXPECT_STREQ(wam_cherche_vue_id(first, 11)->name, "b");
    EXPECT_EQ(wam_cherche_vue_id(first, 12), nullptr);
    EXPECT_THAT(TakeReports(), IsEmpty());
    // A null place gives null and a report, while an id that is simply not there gives null in
    // silence. Callers get the same value for both.
    EXPECT_EQ(wam_cherche_vue_id(nullptr, 12), nullptr);
    EXPECT_THAT(TakeReports(), ElementsAre("erreur: wam_cherche_vue_id(12) p=NULL"));

    // Every view with the from id, in every place.
    EXPECT_STREQ(wam_cherche_destination(10, 12)->video, "to12");
    EXPECT_STREQ(wam_cherche_destination(10, 13)->video, "q10to13");
    // View 11 exists but has no exits, which also gives null.
    EXPECT_EQ(wam_cherche_destination(11, 10), nullptr);

    objet_spw* object = wam_Root.objets.first;
    // The text is a state letter and a number, and a letter alone means number 1, so "W" finds W1
    // and "X" finds X1. W2 is not in the object, there is no state Y, and an empty text finds
    // nothing.
    const struct {
        const char* next;
        char state;
        int number; // 0: none found
    } animCases[] = {{"W", 'W', 1}, {"W3", 'W', 3}, {"X", 'X', 1}, {"W2", 0, 0}, {"Y", 0, 0}, {"", 0, 0}};
    for (const auto& c : animCases) {
        SCOPED_TRACE(c.next);
        animation from{};
        std::snprintf(from.nextAnimation, sizeof from.nextAnimation, "%s", c.next);
        animation* found = wam_cherche_animation(object, &from);
        if (c.number == 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->state, c.state);
            EXPECT_EQ(found->number, c.number);
        }
    }
    EXPECT_EQ(wam_cherche_animation(nullptr, object->animations.first), nullptr);

    // The buffer starts with text in it, so the later empty result shows that a name not found
    // clears it. The name must match in case: "Brume" is found and "brume" is not.
    char prefix[8] = "junk";
    wam_cherche_prefixe_perso(prefix, sizeof prefix, "Brume");
    EXPECT_STREQ(prefix, "CD");
    wam_cherche_prefixe_perso(prefix, sizeof prefix, "brume");
    EXPECT_STREQ(prefix, "");
    // Two bytes leave room for one character and the terminator, so the prefix AB comes back as A.
    char small[2];
    wam_cherche_prefixe_perso(small, sizeof small, "Ash");
    EXPECT_STREQ(small, "A");
}

TEST_F(WamReaderTest, SpwNames) {
    objet_spw object{};
    std::snprintf(object.prefix, sizeof object.prefix, "AB");
    animation anim{};
    anim.state = 'W';
    anim.number = 1;
    anim.vueId = 12;
    anim.previousVueId = 0;
    char name[32];
    wam_build_spw_name(name, sizeof name, &object, &anim);
    // The parts in order are the prefix AB, the state W, the number 1, the view as 012 and the
    // previous view as 000, each view padded to three places.
    EXPECT_STREQ(name, "ABW1012000.SPW");
    EXPECT_THAT(TakeReports(), IsEmpty());

    // A part wider or narrower than its place is reported but still written out: number 12 makes
    // the name one character longer. The sign counts as a place, so -12 fits in three and -123
    // does not. A prefix longer than two letters is the exception, cut to two without a report. A
    // scene file given by the caller is added to the report in brackets.
    const struct {
        const char* prefix;
        int state, number, view, previous;
        const char* name;
        const char* report;
        const char* scene = nullptr; // the scene file the caller names
    } cases[] = {
        {"ABC", 'W', 1, 12, 0, "ABW1012000.SPW", nullptr},
        {"A", 'W', 1, 12, 0, "AW1012000.SPW", "wam_build_spw_name : prefixe perso A"},
        {"AB", 0, 1, 12, 0, "AB1012000.SPW", "wam_build_spw_name : etat  "},
        {"AB", 'W', 12, 12, 0, "ABW12012000.SPW", "wam_build_spw_name : num_anim  12"},
        {"AB", 'W', 12, 12, 0, "ABW12012000.SPW", "wam_build_spw_name : num_anim  12 (wam\\Yard.wam)",
         "wam\\Yard.wam"},
        {"AB", 'W', 1, 1234, 0, "ABW11234000.SPW", "wam_build_spw_name : num_vue_c  1234"},
        {"AB", 'W', 1, 12, -12, "ABW1012-12.SPW", nullptr},
        {"AB", 'W', 1, 12, -123, "ABW1012-123.SPW", "wam_build_spw_name : num_vue_p  -123"},
        // The largest numbers still fit their parts.
        {"AB", 'W', INT32_MIN, INT32_MIN, INT32_MIN, "ABW-2147483648-2147483648-2147483648.SPW", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::snprintf(object.prefix, sizeof object.prefix, "%s", c.prefix);
        anim.state = c.state;
        anim.number = c.number;
        anim.vueId = c.view;
        anim.previousVueId = c.previous;
        wam_build_spw_name(name, sizeof name, &object, &anim, c.scene);
        const std::string expected = c.name;
        // With three times the lowest 32-bit number the name is 3 + 3 * 11 + 4 = 40 characters
        // long. The 32-byte buffer keeps the first 31, so the expected text is cut in the same
        // way.
        EXPECT_EQ(std::string(name), expected.substr(0, sizeof name - 1));
        const auto reports = TakeReports();
        // The row with the lowest numbers has no text to compare, and the branch below leaves it
        // out, so whatever it reports is not judged.
        if (c.report != nullptr) {
            EXPECT_THAT(reports, ElementsAre(std::string("erreur: ") + c.report));
        } else if (c.number != INT32_MIN) {
            EXPECT_THAT(reports, IsEmpty());
        }
    }

    // A short buffer is filled and terminated, never passed.
    char tiny[6];
    std::snprintf(object.prefix, sizeof object.prefix, "AB");
    anim = animation{};
    anim.state = 'W';
    anim.number = 1;
    wam_build_spw_name(tiny, sizeof tiny, &object, &anim);
    // The full name would be ABW1000000.SPW; six bytes hold its first five characters and the
    // terminator.
    EXPECT_STREQ(tiny, "ABW10");
    // With the object or the animation missing the buffer is emptied, so the name from the call
    // before does not stay in it.
    wam_build_spw_name(name, sizeof name, nullptr, &anim);
    EXPECT_STREQ(name, "");
    wam_build_spw_name(name, sizeof name, &object, nullptr);
    EXPECT_STREQ(name, "");
}

// The second game reads its scene files with the same reader: the 32-byte view only, no version
// check, its own reporter.
std::vector<std::string>& SecondGameReports() {
    // The reporter in the rules is a lambda that captures nothing, so the list it fills must be
    // reachable without one. It lives as long as the program, which is why the test clears it
    // first.
    static std::vector<std::string> reports;
    return reports;
}

TEST_F(WamReaderTest, TheSecondGamesRules) {
    const WamReaderRules rules = {
        [](const char* text) { SecondGameReports().push_back(text); },
        false,
        false,
        "pas glop wam_load_game",
    };
    SecondGameReports().clear();
    // Under the first game's rules this header would bring a version warning; the exact list of
    // reports below shows that none is given.
    st::WamWriter w("WAM  1.00");
    w.Add(st::Lieu{"p", 1});
    const std::size_t offset = w.Bytes().size();
    // The 28-byte form carries the numbers 2 and 3 only. Read with the 32-byte layout they land in
    // the first two places and the third stays 0, where the first game's rules would give 0, 2, 3.
    w.Add(st::Vue{"short", 5, {1, 2, 3}}, st::VueForm::Short28);
    w.Add(st::Vue{}, st::VueForm::Full32);
    w.Add(st::Destination{});
    w.Add(st::Point{}); // before any zone: the rules' reporter hears of it too
    ASSERT_TRUE(wam_load_game(WriteScene("scene.wa2", w), rules));
    // The reporter receives the bare text: the "erreur: " in front of the other tests' reports is
    // not part of what the reader hands over.
    EXPECT_THAT(SecondGameReports(), ElementsAre("wam_read_new_vueADR(): err taille_info 28 (" +
                                                     Where("wam\\scene.wa2", 1, offset) + ")",
                                                 "z3d_add_point() p=NULL"));
    EXPECT_THAT(TakeReports(), IsEmpty());
    const vue& v = *wam_Root.lieux.first->vues.first;
    EXPECT_STREQ(v.name, "short");
    EXPECT_EQ(v.id, 5);
    EXPECT_THAT(v.further, ElementsAre(2, 3, 0));

    // After the load, the module reports as the first game again.
    EXPECT_EQ(wam_cherche_vue_id(nullptr, 1), nullptr);
    EXPECT_THAT(TakeReports(), ElementsAre("erreur: wam_cherche_vue_id(1) p=NULL"));
    EXPECT_EQ(SecondGameReports().size(), 2u);
}

} // namespace
