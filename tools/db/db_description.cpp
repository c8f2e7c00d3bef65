/*
 * Builds a scene database from a text of statements, one record after another.
 * BuildDbFromDescription wraps the words of each statement in an Args and hands them to one
 * Description. A record's keyword appends an entry to its list and opens it, and the field
 * statements that follow change that last entry until another statement opens or closes a record.
 * Wrong words are thrown as errors from wherever they are read. Once all statements are taken,
 * Finish completes the meshes and gives up the file for writing.
 */
#include "tools/db/db_description.h"

#include "tools/db/db_shapes.h"
#include "tools/db/db_writer.h"
#include "tools/description_lines.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

namespace Velkgen::Tools {

namespace {

// The text names the word or the rule but no line, as nothing that throws it knows the line.
struct StatementError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The words after a statement's keyword, taken in order.
class Args {
public:
    explicit Args(std::vector<std::string> words) : words_(std::move(words)) {}

    bool More() const { return next_ < words_.size(); }
    // A lone "-" stands for an empty text, which could not otherwise be written as a word.
    std::string Text() {
        const std::string& w = Next();
        return w == "-" ? std::string() : w;
    }
    // The rest of the line as one text, words joined by one blank.
    std::string Rest() {
        std::string text;
        while (More())
            text += (text.empty() ? "" : " ") + Next();
        return text == "-" ? std::string() : text;
    }
    std::uint32_t Number() { return Unsigned(10, "number"); }
    // Base 16 takes the digits with or without a prefix: "ff" and "0xff" both give 255.
    std::uint32_t Hex() { return Unsigned(16, "hexadecimal number"); }
    std::int32_t Time() {
        const std::string& w = Next();
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an earlier failure
        // would make a good number look bad.
        errno = 0;
        const long long v = std::strtoll(w.c_str(), &end, 10);
        if (w.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
            throw StatementError("not a frame number: " + w);
        return static_cast<std::int32_t>(v);
    }
    float Float() {
        const std::string& w = Next();
        char* end = nullptr;
        const float v = std::strtof(w.c_str(), &end);
        // The end must be reached, so "1.5x" is refused, while "1e3" is read whole as 1000.
        if (w.empty() || *end != '\0')
            throw StatementError("not a number: " + w);
        return v;
    }
    Vec3 V3() {
        const float x = Float(), y = Float();
        // Values between braces are evaluated from left to right, so the third word becomes z.
        // Arguments of an ordinary call carry no such promise.
        return {x, y, Float()};
    }
    Quaternion Q() {
        const float x = Float(), y = Float(), z = Float();
        return {x, y, z, Float()};
    }
    // Only a missing word gives the default; a word that stands there but is no number is still an
    // error.
    std::uint32_t OptionalNumber(std::uint32_t otherwise) { return More() ? Number() : otherwise; }
    void Done() const {
        if (More())
            throw StatementError("too many words");
    }

private:
    const std::string& Next() {
        if (!More())
            throw StatementError("missing words");
        // The reference stays good as long as the Args does, since the list of words is not
        // changed after construction.
        return words_[next_++];
    }
    std::uint32_t Unsigned(int base, const char* what) {
        const std::string& w = Next();
        char* end = nullptr;
        errno = 0;
        const unsigned long long v = std::strtoull(w.c_str(), &end, base);
        // strtoull accepts a minus sign and wraps the value round: "-18446744073709551615" would
        // come out as 1 with no error, so the sign is refused by itself.
        if (w.empty() || w[0] == '-' || *end != '\0' || errno != 0 || v > UINT32_MAX)
            throw StatementError(std::string("not a 32-bit ") + what + ": " + w);
        return static_cast<std::uint32_t>(v);
    }
    std::vector<std::string> words_;
    std::size_t next_ = 0;
};

// Says which list's last entry the field statements change. Keeping the kind instead of a pointer
// means that a list may move its entries as it grows.
enum class Open { None, Material, Mesh, Node, Animation, Camera, Light };

class Description {
public:
    // Keywords of the whole file are tried first, then those that open a record, and what remains
    // is a field of the open record. "text" and "legacy" close the record, while "strings" and
    // "discarded" leave it open, so its fields may go on after them.
    void Statement(const std::string& keyword, Args& a) {
        ++statements_;
        if (keyword == "file") {
            // The count already includes this statement, so a second "file" is refused by the same
            // test as a late one.
            if (statements_ != 1)
                throw StatementError("\"file\" comes first");
            file_.version = a.Number();
            file_.reserved = a.OptionalNumber(0);
        } else if (keyword == "strings") {
            const std::string form = a.Text();
            if (form == "terminated")
                file_.strings = DbStringForm::Terminated;
            else if (form == "empty-as-zero")
                file_.strings = DbStringForm::EmptyAsZero;
            else if (form == "unterminated")
                file_.strings = DbStringForm::Unterminated;
            else
                throw StatementError("strings terminated, empty-as-zero or unterminated");
        } else if (keyword == "discarded") {
            file_.discardedItems = a.Number();
        } else if (keyword == "text") {
            // The key is read into a variable first: as two arguments of one call, the key and the
            // rest of the line could be read in either order.
            const std::string key = a.Text();
            file_.texts.emplace_back(key, a.Rest());
            open_ = Open::None;
        } else if (keyword == "legacy") {
            DbLegacyEntry e{a.Text(), {}};
            while (a.More())
                e.values.push_back(a.Number());
            file_.legacy.push_back(std::move(e));
            open_ = Open::None;
        } else if (!OpenRecord(keyword, a)) {
            Field(keyword, a);
        }
    }

    // Call it once, after the last statement, because it moves the file out. Face normals are
    // computed here for meshes of version 5 or lower, when no shape or move can change the
    // geometry any more.
    DbFile Finish() {
        for (DbMeshEntry& e : file_.meshes)
            if (e.version <= 5)
                e.faceNormals = FaceNormalsOf(e.mesh);
        return std::move(file_);
    }

private:
    // Gives false without reading a word when the keyword opens no record, so Field still finds
    // all its words. The key also serves as the record's name until a "name" statement replaces
    // it.
    bool OpenRecord(const std::string& keyword, Args& a) {
        if (keyword == "material") {
            const std::string key = a.Text();
            file_.materials.push_back({key, a.OptionalNumber(kDbMaterialVersion), {}});
            file_.materials.back().material.name = key;
            file_.materials.back().material.factor = 1.0f;
            open_ = Open::Material;
        } else if (keyword == "mesh") {
            const std::string key = a.Text();
            file_.meshes.push_back({key, a.OptionalNumber(kDbMeshVersion), {}, {}});
            file_.meshes.back().mesh.name = key;
            open_ = Open::Mesh;
        } else if (keyword == "node") {
            const std::string key = a.Text();
            file_.nodes.push_back({key, a.OptionalNumber(kDbNodeVersion), {}});
            file_.nodes.back().node.name = key;
            open_ = Open::Node;
        } else if (keyword == "animation") {
            const std::string key = a.Text();
            file_.animations.push_back({key, a.OptionalNumber(kDbAnimationVersion), {}});
            file_.animations.back().animation.name = key;
            open_ = Open::Animation;
        } else if (keyword == "camera") {
            // A camera takes a key alone, as a light does: there is no version, and a further word
            // is refused by Done.
            const std::string key = a.Text();
            // The engine camera's own field of view and distances unless set.
            DbCameraRecord camera;
            camera.name = key;
            camera.fieldOfView = 1.3264503f;
            camera.nearPlane = 1.0f;
            camera.farPlane = 32000.0f;
            file_.cameras.emplace_back(key, camera);
            open_ = Open::Camera;
        } else if (keyword == "light") {
            const std::string key = a.Text();
            file_.lights.emplace_back(key, DbLightRecord{});
            file_.lights.back().second.name = key;
            open_ = Open::Light;
        } else {
            return false;
        }
        return true;
    }

    // Taking the last entry is sound because OpenRecord sets the kind only after it has appended
    // to the matching list.
    void Field(const std::string& keyword, Args& a) {
        switch (open_) {
        case Open::Material:
            return MaterialField(file_.materials.back().material, keyword, a);
        case Open::Mesh:
            return MeshField(file_.meshes.back().mesh, keyword, a);
        case Open::Node:
            return NodeField(file_.nodes.back().node, keyword, a);
        case Open::Animation:
            return AnimationField(file_.animations.back().animation, keyword, a);
        case Open::Camera:
            return CameraField(file_.cameras.back().second, keyword, a);
        case Open::Light:
            return LightField(file_.lights.back().second, keyword, a);
        case Open::None:
            break;
        }
        // Reached only while no record is open; with one open, a wrong keyword is reported by that
        // record's own function.
        throw StatementError("unknown statement: " + keyword);
    }

    static void Unknown(const std::string& keyword, const char* record) {
        throw StatementError("\"" + keyword + "\" is not a statement of a " + record);
    }

    // "texts" and "colours" each take four words in order. All four must be given, with "-" for an
    // empty text.
    static void MaterialField(DbMaterialRecord& m, const std::string& k, Args& a) {
        if (k == "name")
            m.name = a.Text();
        else if (k == "second")
            m.secondName = a.Text();
        else if (k == "texture")
            m.textureFile = a.Text();
        else if (k == "texts")
            for (std::string* text : {&m.text4, &m.text5, &m.text6, &m.text7})
                *text = a.Text();
        else if (k == "colours")
            for (std::uint32_t* color : {&m.color1, &m.color2, &m.color3, &m.color4})
                *color = a.Hex();
        else if (k == "value1")
            m.value1 = a.Float();
        else if (k == "transparency")
            m.transparency = a.Float();
        else if (k == "flags")
            m.materialFlags = a.Hex();
        else if (k == "factor")
            m.factor = a.Float();
        else
            Unknown(k, "material");
    }

    // Statements act in the order of their lines. Colours and moves change the geometry present at
    // that point, so they must follow the shape; a later shape discards them.
    static void MeshField(DbMeshRecord& m, const std::string& k, Args& a) {
        // A shape replaces the geometry and keeps the names.
        const auto shape = [&m](DbMeshRecord built) {
            // The second name has to be taken out before the assignment below overwrites the
            // record that holds it.
            built.secondName = std::move(m.secondName);
            m = std::move(built);
        };
        if (k == "name") {
            m.name = a.Text();
        } else if (k == "second") {
            m.secondName = a.Text();
        } else if (k == "box") {
            // The size is read into a variable before the call, as the order in which a call's
            // arguments are evaluated is not fixed and the text word comes after the numbers.
            const Vec3 size = a.V3();
            shape(BoxMesh(m.name, a.Text(), size));
        } else if (k == "quad") {
            const float w = a.Float(), h = a.Float();
            shape(QuadMesh(m.name, a.Text(), w, h));
        } else if (k == "sphere") {
            const float r = a.Float();
            const std::uint32_t rings = a.Number(), segments = a.Number();
            // Tested while still unsigned, so both numbers are known to fit an int when they are
            // cast below.
            if (rings > 1000 || segments > 1000)
                throw StatementError("at most 1000 rings and segments");
            shape(SphereMesh(m.name, a.Text(), r, static_cast<int>(rings), static_cast<int>(segments)));
        } else if (k == "head") {
            const float r = a.Float();
            shape(HeadMesh(m.name, a.Text(), r));
        } else if (k == "colour") {
            // The number of corners is kept and each gets the one colour; without corners there is
            // nothing to set.
            m.cornerColors.assign(m.cornerColors.size(), a.Hex());
        } else if (k == "colour_from") {
            const std::string axis = a.Text();
            if (axis != "x" && axis != "y" && axis != "z")
                throw StatementError("axis x, y or z");
            const float level = a.Float();
            // The letter becomes an index: x is 0, y is 1 and z is 2. The check above keeps other
            // letters from giving an index out of range.
            ColorCorners(m, axis[0] - 'x', level, a.Hex());
        } else if (k == "move") {
            const Vec3 t = a.V3();
            for (Vec3& p : m.positions)
                p = p + t;
            // The plane's w is its offset along the normal, so it grows by the part of the move
            // that lies along that normal. With normal (0, 0, 1) and w 2, a move of (0, 0, 3)
            // gives 5, while a move along x changes nothing. Without this the planes would no
            // longer agree with the moved positions.
            for (Vec4& plane : m.facePlanes)
                plane.w += DotVec3({plane.x, plane.y, plane.z}, t);
            m.boundingVolume.centre = m.boundingVolume.centre + t;
        } else {
            Unknown(k, "mesh");
        }
    }

    // "uses" and "parent" are kept as names and not looked up here, so a node's line may come
    // before that of the mesh or node it names.
    static void NodeField(DbNodeRecord& n, const std::string& k, Args& a) {
        if (k == "name")
            n.name = a.Text();
        else if (k == "second")
            n.secondName = a.Text();
        else if (k == "uses")
            n.meshName = a.Text();
        else if (k == "parent")
            n.parentName = a.Text();
        else if (k == "rotation")
            n.rotation = a.Q();
        else if (k == "position")
            n.position = a.V3();
        else if (k == "scale")
            n.scale = a.Float();
        else if (k == "flag")
            n.nodeFlag = a.Hex();
        else
            Unknown(k, "node");
    }

    // Each key statement adds one key, and keys stay in the order of their lines, with no sorting
    // here. "frames" is taken as given and not worked out from the keys. The function is not
    // static because "vertex" and "mouth_targets" look up meshes in the file described so far.
    void AnimationField(DbAnimationRecord& r, const std::string& k, Args& a) {
        if (k == "name") {
            r.name = a.Text();
        } else if (k == "second") {
            r.secondName = a.Text();
        } else if (k == "frames") {
            r.frameCount = a.Number();
        } else if (k == "note") {
            const std::int32_t t = a.Time();
            r.noteKeys.push_back({t, a.Rest()});
        } else if (k == "spline_rotation") {
            DbSplineRotationKey key;
            key.time = a.Time();
            key.value = a.Q();
            r.splineRotationKeys.push_back(key);
        } else if (k == "spline_scale") {
            DbSplineScaleKey key;
            key.time = a.Time();
            key.value = a.V3();
            r.splineScaleKeys.push_back(key);
        } else if (k == "spline_position") {
            DbSplinePositionKey key;
            key.time = a.Time();
            key.value = a.V3();
            r.splinePositionKeys.push_back(key);
        } else if (k == "rotation") {
            const std::int32_t t = a.Time();
            r.rotationKeys.push_back({t, a.Q()});
        } else if (k == "scale" || k == "position") {
            const std::int32_t t = a.Time();
            (k == "scale" ? r.scaleKeys : r.positionKeys).push_back({t, a.V3()});
        } else if (k == "vertex") {
            DbVertexKey key;
            key.name = a.Text();
            key.time = a.Time();
            key.positions = MeshNamed(a.Text()).positions;
            r.vertexKeys.push_back(std::move(key));
        } else if (k == "mouth_targets") {
            const std::string face = a.Text();
            const DbMeshRecord& mesh = MeshNamed(a.Text());
            // The time is the only optional word of this statement and is frame 0 when left out.
            const std::int32_t t = a.More() ? a.Time() : 0;
            if (face.size() < 6)
                throw StatementError("a face node's name has at least six characters: " + face);
            for (DbVertexKey& key : MouthTargets(mesh, face)) {
                // All the targets made from one statement share its time, replacing whatever time
                // they came with.
                key.time = t;
                r.vertexKeys.push_back(std::move(key));
            }
        } else {
            Unknown(k, "animation");
        }
    }

    // Fields without a statement keep the values given when the camera was opened, such as a near
    // plane of 1 and a far plane of 32000.
    static void CameraField(DbCameraRecord& c, const std::string& k, Args& a) {
        if (k == "name")
            c.name = a.Text();
        else if (k == "second")
            c.secondName = a.Text();
        else if (k == "rotation")
            c.rotation = a.Q();
        else if (k == "position")
            c.position = a.V3();
        else if (k == "fov")
            c.fieldOfView = a.Float();
        else if (k == "near")
            c.nearPlane = a.Float();
        else if (k == "far")
            c.farPlane = a.Float();
        else if (k == "value")
            c.cameraValue = a.Hex();
        else
            Unknown(k, "camera");
    }

    // "colours" takes three words, one fewer than a material's, and "attenuation" takes two.
    static void LightField(DbLightRecord& l, const std::string& k, Args& a) {
        if (k == "name") {
            l.name = a.Text();
        } else if (k == "second") {
            l.secondName = a.Text();
        } else if (k == "rotation") {
            l.rotation = a.Q();
        } else if (k == "position") {
            l.position = a.V3();
        } else if (k == "colours") {
            for (std::uint32_t* color : {&l.color1, &l.color2, &l.color3})
                *color = a.Hex();
        } else if (k == "range") {
            l.range = a.Float();
        } else if (k == "attenuation") {
            l.attenuation1 = a.Float();
            l.attenuation2 = a.Float();
        } else if (k == "cone") {
            l.coneAngle = a.Float();
        } else if (k == "intensity") {
            l.intensity = a.Float();
        } else if (k == "flags") {
            l.lightFlags = a.Hex();
        } else {
            Unknown(k, "light");
        }
    }

    // Searches from the newest entry, so of two meshes under one key the later counts. The key is
    // compared and not the name, which a "name" statement may have changed. The mesh found is
    // complete, since field statements reach only the record opened last and an animation is open
    // by then.
    const DbMeshRecord& MeshNamed(const std::string& key) const {
        for (auto e = file_.meshes.rbegin(); e != file_.meshes.rend(); ++e)
            if (e->key == key)
                return e->mesh;
        throw StatementError("no mesh described before under the key " + key);
    }

    DbFile file_;
    Open open_ = Open::None;
    int statements_ = 0;
};

} // namespace

DbDescriptionResult BuildDbFromDescription(std::string_view text) {
    DbDescriptionResult result;
    Description description;
    // The shape builders refuse sizes they cannot build by throwing too.
    const bool taken = description_text::ForEachStatement<std::exception>(
        text, result.error, [&](const std::string& keyword, std::vector<std::string> arguments) {
            Args a(std::move(arguments));
            description.Statement(keyword, a);
            // Checked here once for every statement, so the field functions read just what they
            // need and leave surplus words to this call.
            a.Done();
        });
    if (!taken)
        return result;
    // Runs only when every statement was taken; after an error the result returns above without
    // bytes.
    result.bytes = WriteDbFile(description.Finish()).bytes;
    result.ok = true;
    return result;
}

} // namespace Velkgen::Tools
