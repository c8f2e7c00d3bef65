// The loaded scene: its root, the list operations and the lookups over its records.
#include "engine/scene/wam.h"

#include "engine/base/log.h"
#include "engine/base/report.h"
#include "engine/scene/wam_report.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

wam_root wam_Root;

namespace {

// The text is already formatted and may hold a percent sign from a file name, so it goes in as an
// argument and not as the format.
void FirstGameWarning(const char* text) {
    TolDebug_Warning("%s", text);
}

const WamReaderRules kFirstGameWamRules = {
    FirstGameWarning,
    true,
    true,
    "wam_load_game() Fichier Wam invalide (verifier version wam / wam_shaper.exe)",
    true,
};

// Never null: it starts at the first game's rules, and WamRulesScope, which takes a reference, is
// all that changes it. Reports raised outside any scope follow the first game's rules.
const WamReaderRules* g_rules = &kFirstGameWamRules;

// The member pointer picks which of the parent's lists gets the record, and name is the public
// function to show in the report. A null parent comes up when a file holds a child before any
// parent, such as a vue chunk ahead of the first lieu; the record then stays in the block, linked
// to nothing.
template <class P, class T>
void AppendOrReport(P* parent, wam_list<T> P::*list, T* record, const char* name) {
    if (parent == nullptr || record == nullptr) {
        wam_warning("%s() p=NULL", name);
        return;
    }
    wam_list_append(parent->*list, record);
}

} // namespace

const WamReaderRules& wam_first_game_rules() {
    return kFirstGameWamRules;
}

void wam_warning(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = debug_vformat(format, args);
    va_end(args);
    // The text lives until this call returns; a warn function that wants it longer has to copy it.
    g_rules->warn(text.c_str());
}

// Formats as wam_warning does, but prefers warnStray. The first game's rules leave that null, so
// its stray chunks are reported through warn.
void wam_stray_warning(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = debug_vformat(format, args);
    va_end(args);
    (g_rules->warnStray != nullptr ? g_rules->warnStray : g_rules->warn)(text.c_str());
}

// Keeps a pointer to the rules and not a copy, so they must outlive the scope. The old pointer is
// saved before the body replaces it.
WamRulesScope::WamRulesScope(const WamReaderRules& rules) : previous_(g_rules) {
    g_rules = &rules;
}
// Runs on every way out of wam_load_game, early failures included. Nested scopes have to end in
// reverse order, each putting back what it found.
WamRulesScope::~WamRulesScope() {
    g_rules = previous_;
}

void wam_add_lieu(wam_root* root, lieu* record) {
    if (root != nullptr && record != nullptr)
        wam_list_append(root->lieux, record);
}
void wam_add_objet_spw(wam_root* root, objet_spw* record) {
    if (root != nullptr && record != nullptr)
        wam_list_append(root->objets, record);
}
void wam_add_son(wam_root* root, son* record) {
    AppendOrReport(root, &wam_root::sons, record, "wam_add_son");
}
void wam_add_vue(lieu* parent, vue* record) {
    AppendOrReport(parent, &lieu::vues, record, "wam_add_vue");
}
void wam_add_lien(lieu* parent, lien* record) {
    AppendOrReport(parent, &lieu::liens, record, "wam_add_lien");
}
void wam_add_destination(vue* parent, destination* record) {
    AppendOrReport(parent, &vue::destinations, record, "wam_add_destination");
}
void wam_add_zclic(vue* parent, zclic* record) {
    AppendOrReport(parent, &vue::zones, record, "wam_add_zclic");
}
void wam_add_bruitage(vue* parent, bruitage* record) {
    AppendOrReport(parent, &vue::bruitages, record, "wam_add_bruitage");
}
void wam_add_id_spf(destination* parent, id_spf* record) {
    AppendOrReport(parent, &destination::spfs, record, "wam_add_id_spf");
}
void wam_add_animation(objet_spw* parent, animation* record) {
    AppendOrReport(parent, &objet_spw::animations, record, "wam_add_animation");
}

vue* wam_cherche_vue_id(lieu* place, std::int32_t vueId) {
    if (place == nullptr) {
        wam_warning("wam_cherche_vue_id(%d) p=NULL", vueId);
        return nullptr;
    }
    for (vue* v = place->vues.first; v != nullptr; v = v->next)
        if (v->id == vueId)
            return v;
    return nullptr;
}

destination* wam_cherche_destination(std::int32_t fromVueId, std::int32_t targetVueId) {
    for (lieu* place = wam_Root.lieux.first; place != nullptr; place = place->next)
        for (vue* v = place->vues.first; v != nullptr; v = v->next) {
            // A view with the right id but no matching exit does not end the search, since a later
            // view, in this place or another, may carry the same id.
            if (v->id != fromVueId)
                continue;
            for (destination* d = v->destinations.first; d != nullptr; d = d->next)
                if (d->targetVueId == targetVueId)
                    return d;
        }
    return nullptr;
}

animation* wam_cherche_animation(objet_spw* object, const animation* from) {
    // An empty text means that no animation follows: an ordinary case, so it is not reported.
    if (object == nullptr || from == nullptr || from->nextAnimation[0] == '\0')
        return nullptr;
    // Unsigned, to compare with the low byte of state; a character above 127 held in a signed char
    // would be negative and match nothing.
    const unsigned char letter = static_cast<unsigned char>(from->nextAnimation[0]);
    // "A" asks for number 1, "A0" for 0 and "B12" for 12. Whatever follows the digits is ignored.
    std::int32_t number = 1;
    const char* digits = from->nextAnimation + 1;
    if (std::isdigit(static_cast<unsigned char>(*digits))) {
        number = 0;
        // The field holds at most three digits.
        for (; std::isdigit(static_cast<unsigned char>(*digits)); ++digits)
            number = number * 10 + (*digits - '0');
    }
    for (animation* a = object->animations.first; a != nullptr; a = a->next)
        if ((a->state & 0xFF) == letter && a->number == number)
            return a;
    return nullptr;
}

void wam_cherche_prefixe_perso(char* out, std::size_t size, const char* name) {
    if (out == nullptr || size == 0)
        return;
    // Written before the lookup, so the caller has a terminated text on every return below.
    out[0] = '\0';
    if (name == nullptr)
        return;
    // The comparison is exact, case included. An empty name is not refused: it finds the first
    // object whose objectName is empty.
    for (const objet_spw* o = wam_Root.objets.first; o != nullptr; o = o->next)
        if (std::strcmp(o->objectName, name) == 0) {
            std::snprintf(out, size, "%s", o->prefix);
            return;
        }
}

void wam_build_spw_name(char* out, std::size_t size, const objet_spw* object, const animation* anim,
                        const char* sceneFile) {
    if (out == nullptr || size == 0)
        return;
    out[0] = '\0';
    if (object == nullptr || anim == nullptr)
        return;

    // Two characters are copied into three zeroed ones, so the text is always terminated. A longer
    // prefix is cut to two without a report, and the length test below catches a shorter one.
    char prefix[3] = {};
    std::memcpy(prefix, object->prefix, 2);
    // A low byte of 0 makes this an empty text, which the length test reports.
    const char state[2] = {static_cast<char>(anim->state & 0xFF), '\0'};
    char number[16];
    char current[16];
    char previous[16];
    // Not padded, so a number of 10 or more, or a negative one, takes more than one character and
    // is reported. The two view ids are padded to three digits: 12 becomes 012, while 1000 keeps
    // four and is reported.
    std::snprintf(number, sizeof number, "%d", anim->number);
    std::snprintf(current, sizeof current, "%03d", anim->vueId);
    std::snprintf(previous, sizeof previous, "%03d", anim->previousVueId);

    const std::string scene = sceneFile != nullptr ? std::string(" (") + sceneFile + ")" : std::string();
    if (std::strlen(prefix) != 2)
        wam_warning("wam_build_spw_name : prefixe perso %s%s", prefix, scene.c_str());
    if (std::strlen(state) != 1)
        wam_warning("wam_build_spw_name : etat  %s%s", state, scene.c_str());
    if (std::strlen(number) != 1)
        wam_warning("wam_build_spw_name : num_anim  %s%s", number, scene.c_str());
    if (std::strlen(current) != 3)
        wam_warning("wam_build_spw_name : num_vue_c  %s%s", current, scene.c_str());
    if (std::strlen(previous) != 3)
        wam_warning("wam_build_spw_name : num_vue_p  %s%s", previous, scene.c_str());

    // Prefix AB, state W, number 1, view 12 and previous view 0 give ABW1012000.SPW.
    std::snprintf(out, size, "%s%s%s%s%s.SPW", prefix, state, number, current, previous);
}

int wam_get_code_version() {
    return kWamCodeVersion;
}
