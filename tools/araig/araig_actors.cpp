/*
 * Writes text descriptions of small animated models, picked by file name. ActorDbDescription
 * passes the name to a builder, which fills a Db with materials, meshes, nodes and animations in
 * that order and returns its text. Names inside a description are prefixed with the Db's stem, so
 * the parts of two models stay apart. The spider files share one builder that varies by size, skin
 * and pose. ActorTextures gives the textures that the materials refer to by file name.
 */
#include "tools/araig/araig_actors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace araig_tool {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Built once, at the first call. The file names must match those passed to Db::Material, so a new
// texture needs an entry here.
const std::vector<ActorTexture>& Textures() {
    static const std::vector<ActorTexture> textures = {
        {"araig_noir.tga", 0x2a1a14},       {"araig_rouge.tga", 0xa02018}, {"araig_vert.tga", 0x58b030},
        {"araig_os.tga", 0xe8e0c8},         {"araig_plume.tga", 0x3070e0}, {"araig_bois.tga", 0x805028},
        {"araig_obsidienne.tga", 0x101018},
    };
    return textures;
}

// Five significant digits. Values under 1e-9 are written as plain 0, so that rounding remains such
// as cos(pi/2), about 6e-17, and negative zeros don't reach the text.
std::string RoundedNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", std::fabs(v) < 1e-9 ? 0.0 : v);
    return text;
}

// A quaternion (x y z w) turning by angle about the axis (x, y, z), which is unit length.
std::string Turn(double x, double y, double z, double angle) {
    // A quaternion holds the half angle: a turn of pi about y gives "0 1 0 0". An axis that is not
    // unit length would give a quaternion that isn't either.
    const double s = std::sin(angle / 2.0);
    return RoundedNumber(x * s) + " " + RoundedNumber(y * s) + " " + RoundedNumber(z * s) + " " +
           RoundedNumber(std::cos(angle / 2.0));
}

// Appends entries to one text, in the order of the calls. Callers pass short names, and the class
// puts the stem before them both where a thing is defined and where it is used, so the two match
// only if the short names do.
class Db {
public:
    explicit Db(std::string stem) : stem_(std::move(stem)) {}

    void Material(const std::string& key, const std::string& texture) {
        out_ << "material " << stem_ << "_" << key << "\n  texture " << texture
             << "\n  colours FFFFFFFF FFFFFFFF FFFFFFFF FF000000\n";
    }
    void Box(const std::string& mesh, double sx, double sy, double sz, const std::string& material) {
        out_ << "mesh " << stem_ << "_" << mesh << "\n  box " << RoundedNumber(sx) << " " << RoundedNumber(sy)
             << " " << RoundedNumber(sz) << " " << stem_ << "_" << material << "\n";
    }
    void Sphere(const std::string& mesh, double radius, const std::string& material) {
        out_ << "mesh " << stem_ << "_" << mesh << "\n  sphere " << RoundedNumber(radius) << " 6 8 " << stem_
             << "_" << material << "\n";
    }
    void Quad(const std::string& mesh, double w, double h, const std::string& material) {
        out_ << "mesh " << stem_ << "_" << mesh << "\n  quad " << RoundedNumber(w) << " " << RoundedNumber(h)
             << " " << stem_ << "_" << material << "\n";
    }
    // Writes no heading of its own, so it belongs to the entry before it: call it straight after
    // the mesh it should move.
    void Move(double x, double y, double z) {
        out_ << "  move " << RoundedNumber(x) << " " << RoundedNumber(y) << " " << RoundedNumber(z) << "\n";
    }
    // A node of a mesh; parent empty for the root.
    void Node(const std::string& name, const std::string& mesh, const std::string& parent, double x, double y,
              double z, const std::string& rotation = "0 0 0 1") {
        // The mesh and the parent are given by their short names. The default rotation is the
        // identity.
        out_ << "node " << stem_ << "_" << name << "\n  uses " << stem_ << "_" << mesh << "\n";
        if (!parent.empty())
            out_ << "  parent " << stem_ << "_" << parent << "\n";
        out_ << "  rotation " << rotation << "\n  position " << RoundedNumber(x) << " " << RoundedNumber(y)
             << " " << RoundedNumber(z) << "\n";
    }
    // A node's turn about an axis over the frames: angle(frame) for frames 0..frames.
    template <class Angle>
    void Swing(const std::string& node, int frames, double ax, double ay, double az, Angle angle) {
        // The animation bears the name of its node, so pass the same short name as to Node.
        out_ << "animation " << stem_ << "_" << node << "\n  frames " << frames << "\n";
        // A key every 4 frames from 16 frames up, otherwise every 2. The frame count should be a
        // multiple of that step, or the last frame gets no key: 12 frames give 7 keys, 40 give 11.
        for (int f = 0; f <= frames; f += frames >= 16 ? 4 : 2)
            out_ << "  rotation " << f << " " << Turn(ax, ay, az, angle(f)) << "\n";
    }
    std::string Text() const { return out_.str(); }

private:
    std::string stem_;
    std::ostringstream out_;
};

// The spiders: a body and a head on the root, eight legs. Their pose: 0 walking, 1 standing, 2 threatening,
// 3 struck.
std::string Spider(const std::string& stem, double size, const std::string& skin, int pose) {
    // All lengths are multiplied by size, so the proportions hold from one spider to another; the
    // angles are not scaled.
    Db d(stem);
    d.Material("peau", skin);
    d.Material("yeux", "araig_rouge.tga");
    d.Sphere("corps", 9.0 * size, "peau");
    d.Sphere("tete", 5.0 * size, "peau");
    d.Box("oeil", 1.6 * size, 1.6 * size, 1.6 * size, "yeux");
    d.Box("patte", 16.0 * size, 1.5 * size, 1.5 * size, "peau");
    // Moves the leg mesh, the last one written, by half its length of 16, which brings one end of
    // a centred box to the node's origin. The leg then turns about its end and not its middle.
    d.Move(8.0 * size, 0.0, 0.0);
    d.Node("corps", "corps", "", 0.0, -10.0 * size, 0.0);
    d.Node("tete", "tete", "corps", 11.0 * size, -1.0 * size, 0.0);
    d.Node("oeil1", "oeil", "tete", 4.5 * size, -1.5 * size, -1.5 * size);
    d.Node("oeil2", "oeil", "tete", 4.5 * size, -1.5 * size, 1.5 * size);
    for (int leg = 0; leg < 8; ++leg) {
        // Legs 0 to 3 are on the side of negative z, 4 to 7 on the other.
        const int side = leg < 4 ? -1 : 1;
        // Fans the four legs of a side out at -45, -15, 15 and 45 degrees.
        const double spread = (-45.0 + 30.0 * (leg % 4)) * kPi / 180.0;
        // The sides mirror each other: legs 0 to 3 get 45, 75, 105 and 135 degrees, legs 4 to 7
        // the same angles negated.
        const double yaw = side < 0 ? kPi / 2.0 + spread : -kPi / 2.0 - spread;
        d.Node("patte" + std::to_string(leg), "patte", "corps", 2.0 * size - 2.0 * size * (leg % 4),
               2.0 * size, side * 5.0 * size, Turn(0.0, 1.0, 0.0, yaw));
    }
    // Each count is a multiple of the key step that Swing picks for it, so the last frame has a
    // key.
    const int frames = pose == 0 ? 12 : pose == 1 ? 24 : pose == 2 ? 16 : 40;
    for (int leg = 0; leg < 8; ++leg) {
        const int side = leg < 4 ? -1 : 1;
        const double spread = (-45.0 + 30.0 * (leg % 4)) * kPi / 180.0;
        // Must stay the same formula as in the loop above, since the swings are made around the
        // angle the leg was placed at.
        const double yaw = side < 0 ? kPi / 2.0 + spread : -kPi / 2.0 - spread;
        // Neighbouring legs move half a cycle apart, and the second side runs a quarter cycle
        // ahead of the first.
        const double phase = (leg % 2 == 0 ? 0.0 : kPi) + (side < 0 ? 0.0 : kPi / 2.0);
        // Legs 0 and 4, the pair placed nearest the head.
        const bool front = leg % 4 == 0;
        d.Swing("patte" + std::to_string(leg), frames, 0.0, 1.0, 0.0, [&](int f) {
            // Goes once round over the animation, so swings made of whole cycles end where they
            // began and can repeat without a jump.
            const double t = 2.0 * kPi * f / frames;
            switch (pose) {
            case 0:
                return yaw + 0.35 * std::sin(t + phase);
            case 1:
                return yaw + 0.04 * std::sin(t);
            case 2:
                // The front legs make half a cycle, out and back, while the others tremble. At the
                // middle frame leg 0 has gone from 45 to about 91 degrees and leg 4 from -45 to
                // about -91.
                return yaw + (front ? -side * 0.8 * std::sin(t / 2.0) : 0.1 * std::sin(t));
            default:
                // Three cycles whose reach shrinks evenly to nothing, leaving the leg at its yaw
                // on the last frame.
                return yaw + 0.6 * std::sin(3.0 * t + phase) * (1.0 - static_cast<double>(f) / frames);
            }
        });
    }
    // The body leans once to 0.35 radians at the middle frame and comes back; head and legs follow
    // as its children.
    if (pose == 2)
        d.Swing("corps", frames, 0.0, 0.0, 1.0, [&](int f) { return 0.35 * std::sin(kPi * f / frames); });
    // Rolls the body half a turn in the first third and holds it there: of 40 frames, the key at
    // 12 has 0.9 of the turn and the key at 16 all of it.
    if (pose == 3)
        d.Swing("corps", frames, 1.0, 0.0, 0.0, [&](int f) { return kPi * std::min(1.0, 3.0 * f / frames); });
    if (pose == 1)
        d.Swing("corps", frames, 0.0, 0.0, 1.0,
                [&](int f) { return 0.05 * std::sin(2.0 * kPi * f / frames); });
    return d.Text();
}

std::string Caterpillar() {
    Db d("chenille");
    d.Material("peau", "araig_vert.tga");
    d.Sphere("anneau", 2.2, "peau");
    // The root segment, which gets no animation; the rest hang from it in a chain.
    d.Node("anneau0", "anneau", "", 0.0, -2.2, 0.0);
    // Each segment is the child of the one before, so a turn carries all those behind it. The
    // spacing of 3.6 is less than the diameter of 4.4, so the spheres overlap.
    for (int i = 1; i < 6; ++i)
        d.Node("anneau" + std::to_string(i), "anneau", "anneau" + std::to_string(i - 1), -3.6, 0.0, 0.0);
    // Adding i shifts each segment by one radian against the one before, which sends a wave down
    // the chain.
    for (int i = 1; i < 6; ++i)
        d.Swing("anneau" + std::to_string(i), 20, 0.0, 1.0, 0.0,
                [i](int f) { return 0.25 * std::sin(2.0 * kPi * f / 20.0 + i); });
    return d.Text();
}

std::string Grasshopper() {
    Db d("sauterelle");
    d.Material("peau", "araig_vert.tga");
    d.Box("corps", 12.0, 3.0, 3.0, "peau");
    d.Box("cuisse", 6.0, 1.0, 1.0, "peau");
    d.Node("corps", "corps", "", 0.0, -4.0, 0.0);
    d.Node("cuisse1", "cuisse", "corps", -2.0, 1.0, -2.0, Turn(0.0, 0.0, 1.0, 0.6));
    d.Node("cuisse2", "cuisse", "corps", -2.0, 1.0, 2.0, Turn(0.0, 0.0, 1.0, 0.6));
    // Swings around the 0.6 the thigh was placed at, between 0.4 and 0.8. The second thigh has no
    // animation.
    d.Swing("cuisse1", 16, 0.0, 0.0, 1.0, [](int f) { return 0.6 + 0.2 * std::sin(2.0 * kPi * f / 16.0); });
    return d.Text();
}

std::string Skull() {
    Db d("crane");
    d.Material("os", "araig_os.tga");
    d.Material("orbite", "araig_obsidienne.tga");
    d.Sphere("tete", 4.0, "os");
    d.Box("machoire", 5.0, 2.0, 4.0, "os");
    d.Box("orbite", 1.4, 1.4, 1.4, "orbite");
    d.Node("tete", "tete", "", 0.0, -5.5, 0.0);
    d.Node("machoire", "machoire", "tete", 1.0, 3.5, 0.0);
    d.Node("orbite1", "orbite", "tete", 3.4, -0.5, -1.5);
    d.Node("orbite2", "orbite", "tete", 3.4, -0.5, 1.5);
    // One full turn in keys 60 degrees apart. The last key is the first with its sign reversed,
    // which is the same rotation; the jaw and the sockets turn along as children.
    d.Swing("tete", 24, 0.0, 1.0, 0.0, [](int f) { return 2.0 * kPi * f / 24.0; });
    return d.Text();
}

std::string Lure() {
    Db d("bouclier");
    d.Material("plume", "araig_plume.tga");
    d.Quad("plume", 2.0, 1.0, "plume");
    d.Box("tige", 0.1, 2.0, 0.1, "plume");
    d.Node("tige", "tige", "", 0.0, -1.0, 0.0);
    d.Node("plume", "plume", "tige", 0.0, -1.2, 0.0);
    // Only the feather sways, by up to 0.4 radians to each side; the stem it hangs from has no
    // animation.
    d.Swing("plume", 16, 0.0, 1.0, 0.0, [](int f) { return 0.4 * std::sin(2.0 * kPi * f / 16.0); });
    return d.Text();
}

std::string Sword() {
    Db d("macahuitl");
    d.Material("bois", "araig_bois.tga");
    d.Material("lame", "araig_obsidienne.tga");
    d.Box("manche", 1.2, 6.0, 1.2, "bois");
    d.Box("lame", 3.0, 12.0, 0.5, "lame");
    d.Node("manche", "manche", "", 0.0, -3.0, 0.0, Turn(0.0, 0.0, 1.0, 0.3));
    d.Node("lame", "lame", "manche", 0.0, -9.0, 0.0);
    // The blade is a child of the handle, so this one animation turns both.
    d.Swing("manche", 24, 0.0, 1.0, 0.0, [](int f) { return 2.0 * kPi * f / 24.0; });
    return d.Text();
}

} // namespace

std::string ActorDbDescription(const std::string& file) {
    // Names are compared exactly, case included: the sword's extension is in lower case, unlike
    // the others. The stem passed on is the file name without its extension, and an unknown name
    // gives an empty text.
    if (file == "PARmar.DB")
        return Spider("PARmar", 1.0, "araig_noir.tga", 0);
    if (file == "PARstby.DB")
        return Spider("PARstby", 1.0, "araig_noir.tga", 1);
    if (file == "ARmar.DB")
        return Spider("ARmar", 2.0, "araig_rouge.tga", 0);
    if (file == "ARstby.DB")
        return Spider("ARstby", 2.0, "araig_rouge.tga", 1);
    if (file == "ARmen.DB")
        return Spider("ARmen", 2.0, "araig_rouge.tga", 2);
    if (file == "ARtoil.DB")
        return Spider("ARtoil", 2.0, "araig_rouge.tga", 3);
    if (file == "chenille.DB")
        return Caterpillar();
    if (file == "sauterelle.DB")
        return Grasshopper();
    if (file == "crane.DB")
        return Skull();
    if (file == "bouclier.DB")
        return Lure();
    if (file == "macahuitl.db")
        return Sword();
    return {};
}

// Returns a copy, so a caller may change its list without touching the shared one.
std::vector<ActorTexture> ActorTextures() {
    return Textures();
}

} // namespace araig_tool
