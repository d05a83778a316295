/*
 * Turns loaded content into encoded game documents and refuses content that breaks the game's
 * rules. A Compiler first gives records and texts their numeric uids, then replaces the string ids
 * inside records with those numbers, then runs the rule and file checks. A problem does not stop
 * the walk: it is added to mProblems with its location, so one run can report many. CheckContent
 * returns that list; BuildContent throws it as one ContentError or, when it is empty, lets
 * Assemble encode the game data, the strings of each language and the forbidden words.
 */
#include "tools/pallamore-data/compile.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>

#include "core/format/color_text.hpp"
#include "data/codec/field_visitor.hpp"
#include "data/codec/type_registry.hpp"
#include "data/records/records.hpp"
#include "tools/pallamore-data/catalogue.hpp"
#include "tools/pallamore-data/pictures.hpp"

namespace pallamore::content {
namespace {

namespace fs = std::filesystem;

// Largest distance from 1 that is put down to rounding. Three entries of 0.333 sum to 0.999 and
// lie outside it; three of 0.33333 sum to about 0.99999 and lie within it.
constexpr float kProbabilityTolerance = 1e-4f;
constexpr std::uint32_t kMinFloorCount = 30;  // floors 1..30 at least: a tall first building

// What a uid field refers to.
struct RefKind {
    // Text needs an id with an English text, Table a record of `table`, and Any just an id that
    // has a uid. None marks a field that holds no reference.
    enum Kind { None, Text, Table, Any } kind = None;
    std::string table;
};

// A value of another type reads as an empty string, so the checks treat it like a missing one
// instead of throwing.
std::string TextOf(const Json& json) {
    return json.is_string() ? json.get<std::string>() : std::string();
}

// Finds the target by table and dotted path without list indexes, so one entry serves every
// element of a list. A store's upgrade_list[2].guest_probs[0].uid arrives as
// "upgrade_list.guest_probs.uid" and gives the guests table. A field without an entry gives None,
// and Resolve then descends into it or copies it. `top` is the whole record, for fields whose
// target depends on a sibling.
RefKind RefOf(const std::string& table, const std::string& path, const Json& top) {
    static const std::map<std::string, RefKind> kRefs = {
        {"foods:required_food.uid", {RefKind::Table, "foods"}},
        {"foods:name", {RefKind::Text, ""}},
        {"foods:desc", {RefKind::Text, ""}},
        {"guests:food_probs.uid", {RefKind::Table, "foods"}},
        {"stores:build_condition.uid", {RefKind::Table, "stores"}},
        {"stores:upgrade_list.name", {RefKind::Text, ""}},
        {"stores:upgrade_list.desc", {RefKind::Text, ""}},
        {"stores:upgrade_list.food_sell", {RefKind::Table, "foods"}},
        {"stores:upgrade_list.levelup_condition.uid", {RefKind::Table, "foods"}},
        {"stores:upgrade_list.guest_probs.uid", {RefKind::Table, "guests"}},
        {"floors:tip_probs.uid", {RefKind::Table, "tips"}},
        {"regions:required_region.uid", {RefKind::Table, "regions"}},
        {"regions:title", {RefKind::Text, ""}},
        {"chefs:name", {RefKind::Text, ""}},
        {"chefs:desc", {RefKind::Text, ""}},
        {"chefs:dialog_appear", {RefKind::Text, ""}},
        {"chefs:dialog_success", {RefKind::Text, ""}},
        {"chefs:dialog_fail", {RefKind::Text, ""}},
        {"chefs:skill_desc", {RefKind::Text, ""}},
        {"chefs:grade", {RefKind::Table, "chefGrades"}},
        {"chefs:stat_type", {RefKind::Table, "chefStats"}},
        {"skills:name", {RefKind::Text, ""}},
        {"skills:desc", {RefKind::Text, ""}},
        {"shopItems:title", {RefKind::Text, ""}},
        {"shopItems:desc", {RefKind::Text, ""}},
        {"shopItems:button_text", {RefKind::Text, ""}},
        {"quests:title", {RefKind::Text, ""}},
        {"quests:desc", {RefKind::Text, ""}},
        {"achievements:targetUid", {RefKind::Table, "stores"}},
        {"nicknames:title", {RefKind::Text, ""}},
        {"researches:title", {RefKind::Text, ""}},
        {"researches:desc", {RefKind::Text, ""}},
        {"researches:required_resources", {RefKind::Table, "resources"}},
        {"settings:v_uid", {RefKind::Any, ""}},
    };
    // What a quest points at depends on its type, so it cannot stand in the fixed map. For the
    // types not named here an id of any kind is accepted.
    if (table == "quests" && path == "target_uid") {
        const std::string type = TextOf(top.value("type", Json()));
        if (type == "Sell_Count_Food") {
            return {RefKind::Table, "foods"};
        }
        if (type == "All_Same_Restaurant" || type == "Total_Store_Count") {
            return {RefKind::Table, "stores"};
        }
        return {RefKind::Any, ""};
    }
    if (table == "quests" && path == "reward_uid") {
        // A missing reward_type counts as Nickname here and in CheckRules. Change both together,
        // or a reward would be resolved as one kind and checked as another.
        const std::string reward = TextOf(top.value("reward_type", Json("Nickname")));
        if (reward == "Chef") {
            return {RefKind::Table, "chefs"};
        }
        if (reward == "Nickname") {
            return {RefKind::Table, "nicknames"};
        }
        return {RefKind::Any, ""};
    }
    auto it = kRefs.find(table + ":" + path);
    return it == kRefs.end() ? RefKind{} : it->second;
}

// Resolve and ResolveTables use the result without a null test, so every record type that a field
// names must be in the registry.
const RecordInfo* InfoOf(std::string_view typeName) {
    const RecordTypeEntry* entry = FindRecordType(typeName);
    return entry != nullptr ? entry->info : nullptr;
}

// A colour text the game reads as it is meant: three (or four) pieces, the first three whole
// numbers 0-255 (the game reads a piece that is not a number as 0).
bool ParseColor(const std::string& text) {
    // "150.212.240" passes, "256.0.0" fails the range and five pieces fail the count. A fourth
    // piece may be present and is not examined. The numeric test matters because a piece that is
    // not a number would otherwise pass as 0.
    const auto pieces = SplitColorText(text);
    if (!pieces || pieces->pieceCount > 4) {
        return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (!pieces->numeric[i] || pieces->value[i] < 0 || pieces->value[i] > 255) {
            return false;
        }
    }
    return true;
}

class Compiler {
  public:
    Compiler(const Content& content, const CheckOptions& options)
        : mContent(content), mOptions(options) {}

    // The order matters. AssignUids fills mUids and mTableOf, which ResolveTables needs to replace
    // ids, and ResolveTables fills mResolved, which CheckTemplates and Assemble read. The last
    // three checks look at files and run when the options name their directory.
    void Run() {
        AssignUids();
        ResolveTables();
        CheckCatalogue();
        CheckRules();
        if (mOptions.art) {
            CheckDrawings(*mOptions.art);
        }
        if (mOptions.assets) {
            CheckAssets(*mOptions.assets);
        }
        if (mOptions.templates) {
            CheckTemplates(*mOptions.templates);
        }
    }

    const std::vector<std::string>& Problems() const { return mProblems; }

    // Call it after a Run that found no problems. Until then mResolved can hold 0 for references
    // that failed, and mUids.at below throws for an id that was refused a uid.
    BuildOutput Assemble() const {
        BuildOutput out;
        Json doc = Json::object();
        doc["version"] = mContent.version;
        Json uids = Json::array();
        // Keeps the order in which AssignUids registered the ids: records table by table, then
        // texts.
        for (const auto& [id, uid] : mUidOrder) {
            uids.push_back(Json{{"uid", uid}, {"str_uid", id}});
        }
        doc["uids"] = std::move(uids);
        for (const std::string& table : DocumentTables()) {
            // The uids list was built above from mUidOrder and must not be replaced by a content
            // table.
            if (table == "uids") {
                continue;
            }
            // A table without a resolved list is still written, as an empty one.
            Json list = Json::array();
            if (auto it = mResolved.find(table); it != mResolved.end()) {
                list = it->second;
            }
            doc[table] = std::move(list);
        }
        out.gameData = Encode("MsgGameData", doc);

        const auto english = mContent.strings.find("en");
        for (const auto& [language, texts] : mContent.strings) {
            // Each language gets its own ids and the English ones. With English a and b and
            // another language holding b and c, that language's document has a in English and b
            // and c in its own words.
            std::set<std::string> ids;
            for (const auto& [id, entry] : texts) {
                ids.insert(id);
            }
            if (english != mContent.strings.end()) {
                for (const auto& [id, entry] : english->second) {
                    ids.insert(id);
                }
            }
            Json strings = Json::array();
            for (const std::string& id : ids) {
                auto own = texts.find(id);
                // An id missing from this language can only have come from the English set, so
                // at(id) finds it.
                const std::string& text =
                    own != texts.end() ? own->second.text : english->second.at(id).text;
                strings.push_back(Json{{"uid", mUids.at(id)}, {"text", text}});
            }
            out.strings[language] = Encode("MsgGameString", Json{{"strings", strings}});
        }
        Json words = Json::array();
        // These numbers are just positions, 1, 2, 3 and so on, apart from the uids in mUids.
        // Putting a word in the middle renumbers the words after it.
        std::uint32_t next = 1;
        for (const StringEntry& word : mContent.forbidden) {
            words.push_back(Json{{"uid", next++}, {"text", word.text}});
        }
        out.forbidden = Encode("MsgGameForbiddenString", Json{{"strings", words}});
        return out;
    }

  private:
    // A failure throws at once instead of joining mProblems, because by this stage each record has
    // already passed a trial encoding in ResolveTables.
    static std::vector<std::uint8_t> Encode(const char* type, const Json& json) {
        auto bytes = EncodeFromJson(type, json);
        if (!bytes) {
            throw ContentError(std::string("compiling ") + type + ": " + bytes.Error());
        }
        return std::move(*bytes);
    }

    void Problem(const std::string& text) { mProblems.push_back(text); }

    // Builds the location that starts a message, such as "foods.json: foods[food.korean.1].name";
    // without a field it ends at the bracket.
    static std::string Where(const ContentRecord& record, const std::string& table,
                             const std::string& field = "") {
        return record.file + ": " + table + "[" + record.label + "]" +
               (field.empty() ? "" : "." + field);
    }

    // Registers an id in both directions and in the output order. A refused id is left out of all
    // three containers, so later lookups find no uid for it and report each reference to it.
    void AddUid(const std::string& id, std::uint32_t uid, const std::string& where) {
        // 0 is kept free because ResolveRef returns it for a failed reference, and the gold and
        // gem numbers already have a meaning of their own.
        if (uid == 0 || uid == static_cast<std::uint32_t>(SpecialUid::SU_Gold) ||
            uid == static_cast<std::uint32_t>(SpecialUid::SU_Gem)) {
            Problem(where + ": the uid " + std::to_string(uid) + " of \"" + id +
                    "\" is reserved; give the record another \"uid\"");
            return;
        }
        // Records of all tables and texts share one number space, so two ids may clash across
        // tables when their hashes meet. Meeting its own earlier entry is no clash.
        if (auto old = mIdOfUid.find(uid); old != mIdOfUid.end() && old->second != id) {
            Problem(where + ": \"" + id + "\" and \"" + old->second + "\" have the same uid " +
                    std::to_string(uid) + "; give one of them an explicit \"uid\"");
            return;
        }
        // An id registered before keeps its first uid and gets no second line in the output.
        if (mUids.emplace(id, uid).second) {
            mIdOfUid[uid] = id;
            mUidOrder.emplace_back(id, uid);
        }
    }

    // Numbers every record before any reference is resolved, so a record may name one that comes
    // later or stands in another table. An explicit "uid" takes the place of the hash of the id.
    void AssignUids() {
        for (const std::string& table : DocumentTables()) {
            auto it = mContent.tables.find(table);
            if (it == mContent.tables.end()) {
                continue;
            }
            for (const ContentRecord& record : it->second) {
                std::uint32_t uid = HashUid(record.label);
                if (auto own = record.value.find("uid"); own != record.value.end()) {
                    // The range is tested on 64 bits before the value is narrowed: 4294967296
                    // would otherwise become 0.
                    if (!own->is_number_unsigned() || own->get<std::uint64_t>() > 0xFFFFFFFFull) {
                        Problem(Where(record, table, "uid") +
                                ": must be an unsigned 32-bit number");
                        continue;
                    }
                    uid = own->get<std::uint32_t>();
                }
                // Set before AddUid, so a reference to a record whose uid was refused still knows
                // its table and is reported as naming nothing rather than no record.
                mTableOf[record.label] = table;
                AddUid(record.label, uid, Where(record, table));
            }
        }
        // Collects each text id once across the languages, in sorted order, so the numbering does
        // not depend on which language has it.
        std::set<std::string> textIds;
        for (const auto& [language, texts] : mContent.strings) {
            for (const auto& [id, entry] : texts) {
                textIds.insert(id);
            }
        }
        for (const std::string& id : textIds) {
            // Texts and records share mUids, so an id used for both would give text references the
            // record's number.
            if (mTableOf.contains(id)) {
                Problem("strings: the string id \"" + id + "\" is also the id of a record of " +
                        mTableOf[id]);
                continue;
            }
            std::string file;
            // This search only finds a file for the message; the first language that has the id
            // provides it.
            for (const auto& [language, texts] : mContent.strings) {
                if (auto it = texts.find(id); it != texts.end()) {
                    file = it->second.file;
                    break;
                }
            }
            AddUid(id, HashUid(id), file + ": strings[" + id + "]");
        }
    }

    // Turns one string id into its uid. Each failure adds a problem and returns 0, which AddUid
    // never assigns, so the walk can go on to the remaining fields.
    std::uint32_t ResolveRef(const Json& value, const RefKind& ref, const std::string& where) {
        if (!value.is_string()) {
            Problem(where + ": expected a string id, found " + value.dump());
            return 0;
        }
        const std::string id = value.get<std::string>();
        if (ref.kind == RefKind::Text) {
            // English must have the text because Assemble falls back on it for languages that lack
            // the id.
            auto english = mContent.strings.find("en");
            if (english == mContent.strings.end() || !english->second.contains(id)) {
                Problem(where + ": the string id \"" + id + "\" has no English text");
                return 0;
            }
        } else if (ref.kind == RefKind::Table) {
            // mTableOf tells an id that no record has from one that belongs to another table, so
            // that the message can name the actual table.
            auto owner = mTableOf.find(id);
            if (owner == mTableOf.end()) {
                Problem(where + ": \"" + id + "\" names no record (expected one of " + ref.table +
                        ")");
                return 0;
            }
            if (owner->second != ref.table) {
                Problem(where + ": \"" + id + "\" is a record of " + owner->second +
                        ", expected one of " + ref.table);
                return 0;
            }
        }
        // The one test for a reference of kind Any; for the other kinds it catches ids whose uid
        // was refused.
        auto uid = mUids.find(id);
        if (uid == mUids.end()) {
            Problem(where + ": \"" + id + "\" names nothing");
            return 0;
        }
        return uid->second;
    }

    // Copies a record and replaces string ids by uids, calling itself for nested records. `path`
    // gathers field names without indexes for RefOf, while `where` gathers them with indexes for
    // messages. `table` and `top` stay the same at every depth, because references are looked up
    // from the top record.
    Json Resolve(const Json& in, const RecordInfo& info, const std::string& table,
                 const std::string& path, const Json& top, const std::string& where, bool isTop) {
        Json out = Json::object();
        if (!in.is_object()) {
            Problem(where + ": expected an object of " + std::string(info.name));
            return out;
        }
        for (auto it = in.begin(); it != in.end(); ++it) {
            const std::string& key = it.key();
            // At the top these two are the record's own identity, already handled by AssignUids.
            // Deeper down "uid" is a reference, as in food_probs.uid, and must go on to RefOf.
            if (isTop && (key == "id" || key == "uid")) {
                continue;
            }
            const FieldInfo* field = nullptr;
            for (const FieldInfo& candidate : info.fields) {
                if (candidate.name == key) {
                    field = &candidate;
                }
            }
            const std::string fieldWhere = where + "." + key;
            // Catches misspelt field names; the field is left out of the result.
            if (field == nullptr) {
                Problem(fieldWhere + ": unknown field of " + std::string(info.name));
                continue;
            }
            const std::string fieldPath = path.empty() ? key : path + "." + key;
            const RefKind ref = RefOf(table, fieldPath, top);
            // Tested before the nested record case, because a reference is written as a string id
            // in the content, whatever its field holds once resolved.
            if (ref.kind != RefKind::None) {
                if (field->isList) {
                    Json list = Json::array();
                    // On a wrong shape the field still gets an empty list, so the later trial
                    // encoding does not report the same mistake again.
                    if (!it->is_array()) {
                        Problem(fieldWhere + ": expected a list of string ids");
                    } else {
                        for (std::size_t i = 0; i < it->size(); ++i) {
                            list.push_back(ResolveRef((*it)[i], ref,
                                                      fieldWhere + "[" + std::to_string(i) + "]"));
                        }
                    }
                    out[key] = std::move(list);
                } else {
                    out[key] = ResolveRef(*it, ref, fieldWhere);
                }
                continue;
            }
            if (field->kind == FieldKind::Record) {
                // The nested type brings its own field list, against which the keys one level down
                // are checked.
                const RecordInfo* nested = InfoOf(field->recordType);
                if (field->isList) {
                    Json list = Json::array();
                    if (!it->is_array()) {
                        Problem(fieldWhere + ": expected a list of " +
                                std::string(field->recordType));
                    } else {
                        for (std::size_t i = 0; i < it->size(); ++i) {
                            list.push_back(Resolve((*it)[i], *nested, table, fieldPath, top,
                                                   fieldWhere + "[" + std::to_string(i) + "]",
                                                   false));
                        }
                    }
                    out[key] = std::move(list);
                } else {
                    out[key] = Resolve(*it, *nested, table, fieldPath, top, fieldWhere, false);
                }
                continue;
            }
            // Plain values are copied as they are; the trial encoding in ResolveTables finds wrong
            // types and ranges.
            out[key] = *it;
        }
        return out;
    }

    // Content writes a setting as a type and one "value", while the game's record has a field for
    // each type. So {"type": "Int", "value": 5} becomes {"type": "Int", "v_int": 5} with the uid
    // beside it. Settings need this method because "value" is not a field that Resolve could find.
    Json SettingRecord(const ContentRecord& record) {
        const std::string where = Where(record, "settings");
        Json out = Json::object();
        out["uid"] = mUids.count(record.label) ? mUids[record.label] : 0u;
        for (auto it = record.value.begin(); it != record.value.end(); ++it) {
            if (it.key() != "id" && it.key() != "uid" && it.key() != "type" &&
                it.key() != "value") {
                Problem(where + "." + it.key() +
                        ": unknown field of a setting (give \"id\", \"type\" and \"value\")");
            }
        }
        const std::string type = TextOf(record.value.value("type", Json()));
        static const std::map<std::string, std::string> kFields = {
            {"Int", "v_int"}, {"String", "v_string"}, {"Float", "v_float"},
            {"Uid", "v_uid"}, {"Price", "v_price"},   {"Bool", "v_bool"}};
        auto field = kFields.find(type);
        // Without a known type there is no field to put the value in, so the record goes back with
        // its uid alone.
        if (field == kFields.end()) {
            Problem(where + ".type: must be one of Int, String, Float, Uid, Price, Bool");
            return out;
        }
        out["type"] = type;
        auto value = record.value.find("value");
        if (value == record.value.end()) {
            Problem(where + ".value: missing");
            return out;
        }
        // Uid is the one type whose value is a string id and must become a number; the others are
        // copied and left to the trial encoding.
        if (type == "Uid") {
            out["v_uid"] = ResolveRef(*value, {RefKind::Any, ""}, where + ".value");
        } else {
            out[field->second] = *value;
        }
        return out;
    }

    // Walks the list fields of MsgGameData, so the record type decides which tables exist. Each
    // one gets an entry in mResolved, empty when the content has no such table. Every content
    // record adds exactly one element, even a faulty one, and CheckTemplates relies on that to
    // pair the two lists by index.
    void ResolveTables() {
        const RecordInfo& documentInfo = RecordInfoOf<MsgGameData>();
        for (const FieldInfo& tableField : documentInfo.fields) {
            const std::string table(tableField.name);
            if (!tableField.isList || table == "uids") {
                continue;
            }
            Json list = Json::array();
            auto it = mContent.tables.find(table);
            if (it != mContent.tables.end()) {
                const RecordInfo* info = InfoOf(tableField.recordType);
                for (const ContentRecord& record : it->second) {
                    Json resolved;
                    if (table == "settings") {
                        resolved = SettingRecord(record);
                    } else {
                        resolved = Resolve(record.value, *info, table, "", record.value,
                                           Where(record, table), true);
                        // Resolve leaves out the top-level uid, so the object is rebuilt here with
                        // the assigned one. The count test keeps operator[] from adding an id that
                        // was refused.
                        Json withUid = Json::object();
                        withUid["uid"] = mUids.count(record.label) ? mUids[record.label] : 0u;
                        for (auto field = resolved.begin(); field != resolved.end(); ++field) {
                            withUid[field.key()] = *field;
                        }
                        resolved = std::move(withUid);
                    }
                    // Types, ranges and enumeration members, with the record's own location.
                    auto encoded = EncodeFromJson(tableField.recordType, resolved);
                    // The encoded bytes are not kept: Assemble encodes the whole document again.
                    // Encoding each record by itself ties an error to that record.
                    if (!encoded) {
                        Problem(Where(record, table) + ": " + encoded.Error());
                    }
                    list.push_back(std::move(resolved));
                }
            }
            mResolved[table] = std::move(list);
        }
    }

    const std::vector<ContentRecord>& Table(const std::string& name) const {
        // A missing table reads as an empty one, so callers can loop over it without a test. It is
        // static because a reference is returned.
        static const std::vector<ContentRecord> kEmpty;
        auto it = mContent.tables.find(name);
        return it == mContent.tables.end() ? kEmpty : it->second;
    }

    // Searches the table in order and returns a pointer into mContent, or null when no record has
    // the id.
    const ContentRecord* Find(const std::string& table, const std::string& id) const {
        for (const ContentRecord& record : Table(table)) {
            if (record.label == id) {
                return &record;
            }
        }
        return nullptr;
    }

    // Compares the content with the three lists of catalogue.cpp. A setting must also have the
    // type the game reads, since each type is stored in a field of its own.
    void CheckCatalogue() {
        for (const RequiredSetting& setting : RequiredSettings()) {
            const ContentRecord* record = Find("settings", setting.key);
            if (record == nullptr) {
                Problem("settings: the settings key \"" + setting.key + "\" is missing");
                continue;
            }
            const char* expected = nullptr;
            // Gives the type as the content spells it in "type", for the comparison and the
            // message.
            switch (setting.type) {
                case MsgSetting::DataType::Int:
                    expected = "Int";
                    break;
                case MsgSetting::DataType::String:
                    expected = "String";
                    break;
                case MsgSetting::DataType::Float:
                    expected = "Float";
                    break;
                case MsgSetting::DataType::Uid:
                    expected = "Uid";
                    break;
                case MsgSetting::DataType::Price:
                    expected = "Price";
                    break;
                case MsgSetting::DataType::Bool:
                    expected = "Bool";
                    break;
            }
            const std::string type = TextOf(record->value.value("type", Json()));
            if (type != expected) {
                Problem(Where(*record, "settings", "type") + ": the game reads this key as " +
                        expected + ", found \"" + type + "\"");
            }
        }
        // These settings are of type String, so ResolveRef does not see the chef ids in them and
        // they are looked up here. A missing key was already reported by the loop above.
        for (int i = 1; i <= 3; ++i) {
            const std::string key = "chef.tutorial." + std::to_string(i);
            if (const ContentRecord* record = Find("settings", key)) {
                const std::string chef = TextOf(record->value.value("value", Json()));
                if (Find("chefs", chef) == nullptr) {
                    Problem(Where(*record, "settings", "value") + ": \"" + chef +
                            "\" names no chef");
                }
            }
        }
        auto english = mContent.strings.find("en");
        for (const std::string& id : RequiredStrings()) {
            if (english == mContent.strings.end() || !english->second.contains(id)) {
                Problem("strings.en: the text id \"" + id +
                        "\" that the game shows has no English text");
            }
        }
        for (const RequiredRecord& required : RequiredRecords()) {
            if (Find(required.table, required.id) == nullptr) {
                Problem(required.table + ": the record \"" + required.id +
                        "\" that the game names is missing");
            }
        }
    }

    // With a null key the list holds bare numbers, as chef_grade_probs does; otherwise the number
    // is read from that member of each object. Entries of another shape add 0. The sum must stay a
    // float and keep the list order, as another precision or order can change its last digits.
    static float SumProbs(const Json& list, const char* key) {
        float sum = 0.0f;
        for (const Json& entry : list) {
            if (key == nullptr) {
                sum += entry.is_number() ? entry.get<float>() : 0.0f;
            } else if (entry.is_object() && entry.contains(key) && (*entry.find(key)).is_number()) {
                sum += (*entry.find(key)).get<float>();
            }
        }
        return sum;
    }

    void CheckSumIsOne(const Json& list, const char* key, const std::string& where) {
        if (!list.is_array()) {
            return;
        }
        // The game adds the entries in order in single precision and takes the first whose
        // running sum reaches a draw from [0, 1], 1 included: the sum must reach 1 exactly.
        const float sum = SumProbs(list, key);
        // Three cases: 0.333 three times is 0.999 and is reported as not 1; 0.33333 three times is
        // about 0.99999, within the tolerance, and is reported as below 1; 1.00005 passes, since
        // the running sum still reaches 1.
        if (std::fabs(sum - 1.0f) > kProbabilityTolerance) {
            std::ostringstream text;
            text << where << ": the probabilities sum to " << sum << ", not 1";
            Problem(text.str());
        } else if (sum < 1.0f) {
            std::ostringstream text;
            // Nine digits tell any two floats apart. With the default six, 0.99999994 would be
            // printed as 1.
            text << std::setprecision(9) << where << ": the probabilities sum to " << sum
                 << " in single precision, below 1: a draw of 1 would choose nothing";
            Problem(text.str());
        }
    }

    // Every level must carry `priceField`. A missing upgrade_list reads as an empty one and is
    // reported too, and a record with several unpriced levels is reported once, for the first.
    void CheckUpgrades(const std::string& table, const char* priceField) {
        for (const ContentRecord& record : Table(table)) {
            const Json levels = record.value.value("upgrade_list", Json::array());
            if (!levels.is_array() || levels.empty()) {
                Problem(Where(record, table, "upgrade_list") + ": needs at least one level");
                continue;
            }
            for (std::size_t i = 0; i < levels.size(); ++i) {
                if (!levels[i].is_object() || !levels[i].contains(priceField)) {
                    Problem(Where(record, table,
                                  "upgrade_list[" + std::to_string(i) + "]." + priceField) +
                            ": every level needs its price");
                    break;
                }
            }
        }
    }

    // A per-level number that must not fall from one level to the next (prices of one currency,
    // sales goals, till sizes): the level tables grow.
    void CheckGrowth(const std::string& table, const char* field, const char* priceWord) {
        for (const ContentRecord& record : Table(table)) {
            const Json levels = record.value.value("upgrade_list", Json::array());
            if (!levels.is_array()) {
                continue;
            }
            // Holds the last level that had a usable number; a skipped level leaves it alone. So
            // 100, a level without the field, then 90 is still reported, at index 2.
            std::optional<std::uint64_t> previous;
            std::string previousCurrency;
            for (std::size_t i = 0; i < levels.size(); ++i) {
                if (!levels[i].is_object() || !levels[i].contains(field)) {
                    continue;
                }
                Json value = levels[i][field];
                std::string currency;
                // With a priceWord the field is a price object, and a missing currency counts as
                // P_Gold. Without one the field is a bare number and the currency stays empty, so
                // each number is compared with the one before it.
                if (priceWord != nullptr) {
                    if (!value.is_object()) {
                        continue;
                    }
                    currency = TextOf(value.value("type", Json("P_Gold")));
                    value = value.value(priceWord, Json(0));
                }
                // A missing price arrives as Json(0), which holds a signed integer, and is skipped
                // here instead of counting as a fall to 0.
                if (!value.is_number_unsigned()) {
                    continue;
                }
                const std::uint64_t number = value.get<std::uint64_t>();
                // Amounts of different currencies are not compared. After 500 gold a price of 5
                // gems passes, and a following 400 gold passes as well, since the level just
                // before it is in gems.
                if (previous && currency == previousCurrency && number < *previous) {
                    Problem(
                        Where(record, table, "upgrade_list[" + std::to_string(i) + "]." + field) +
                        ": " + std::to_string(number) + " is below the previous level's " +
                        std::to_string(*previous));
                    break;
                }
                previous = number;
                previousCurrency = currency;
            }
        }
    }

    // Checks rules that span several fields or records, which encoding a single record cannot see.
    // It reads the original content rather than mResolved, so ids are still strings and can be
    // compared with names. Where a field may be absent, the default given to value() stands for
    // it.
    void CheckRules() {
        CheckGrowth("foods", "sell_price", nullptr);
        CheckGrowth("foods", "learn_cost", "price");
        CheckGrowth("stores", "required_sales", nullptr);
        CheckGrowth("stores", "guest_visit", nullptr);
        CheckGrowth("stores", "gold_capacity", nullptr);
        CheckGrowth("skills", "cost", "price");
        CheckUpgrades("foods", "learn_cost");
        CheckUpgrades("stores", "cost");
        CheckUpgrades("skills", "cost");
        // The order of the records in the content counts here, not just their presence.
        if (!Table("foods").empty() && Table("foods").front().label != "food.korean.1") {
            Problem(
                Table("foods").front().file +
                ": foods: the first dish must be \"food.korean.1\" (the tutorial guest orders it)");
        }
        // Stores: every level sells a dish of the store's cuisine to guests drawn from a full list.
        for (const ContentRecord& record : Table("stores")) {
            // A store and a dish without a type both count as Korean and so match each other.
            const std::string type = TextOf(record.value.value("type", Json("Korean")));
            const Json levels = record.value.value("upgrade_list", Json::array());
            // A value that is not a list runs the loop zero times; CheckUpgrades has already
            // reported it.
            for (std::size_t i = 0; levels.is_array() && i < levels.size(); ++i) {
                const std::string where =
                    Where(record, "stores", "upgrade_list[" + std::to_string(i) + "]");
                const Json& level = levels[i];
                if (!level.is_object()) {
                    continue;
                }
                // A level without guest_probs is given an empty list, whose sum of 0 is reported.
                CheckSumIsOne(level.value("guest_probs", Json::array()), "prob",
                              where + ".guest_probs");
                const std::string food = TextOf(level.value("food_sell", Json()));
                if (food.empty()) {
                    Problem(where + ".food_sell: every level must sell a dish");
                } else if (const ContentRecord* dish = Find("foods", food)) {
                    // A dish that does not exist is not mentioned here, as ResolveRef has reported
                    // it.
                    if (TextOf(dish->value.value("type", Json("Korean"))) != type) {
                        Problem(where + ".food_sell: \"" + food +
                                "\" is not of the store's cuisine " + type);
                    }
                }
            }
        }
        // Floors: numbers 1..n without gaps, and a full grade list on each.
        std::set<std::uint64_t> floorNumbers;
        for (const ContentRecord& record : Table("floors")) {
            const Json number = record.value.value("floor", Json(0));
            // The default Json(0) is signed and fails this test, so a record without a floor
            // number adds nothing to the set.
            if (number.is_number_unsigned()) {
                if (!floorNumbers.insert(number.get<std::uint64_t>()).second) {
                    Problem(Where(record, "floors", "floor") + ": floor " + number.dump() +
                            " is given twice");
                }
            }
            const Json grades = record.value.value("chef_grade_probs", Json::array());
            CheckSumIsOne(grades, nullptr, Where(record, "floors", "chef_grade_probs"));
            // The sum alone is not enough: 0.5 and 0.5 add up to 1 but cover just two grades.
            if (grades.is_array() && grades.size() != 3) {
                Problem(Where(record, "floors", "chef_grade_probs") +
                        ": needs one probability per grade 1 to 3");
            }
        }
        // Stops at the first gap. With floors 1 to 12 present it reports floor 13 once instead of
        // all eighteen missing ones.
        for (std::uint64_t floor = 1; floor <= kMinFloorCount; ++floor) {
            if (!floorNumbers.contains(floor)) {
                Problem("floors: there is no record for floor " + std::to_string(floor) +
                        " (floors 1 to " + std::to_string(kMinFloorCount) + " are needed)");
                break;
            }
        }
        // Regions: the first is the player's; the others are bought.
        bool first = true;
        for (const ContentRecord& record : Table("regions")) {
            // The first region in content order is exempt, so moving another region to the front
            // changes which one may lack these fields.
            if (!first) {
                for (const char* field : {"required_region", "cost", "cost_quick"}) {
                    if (!record.value.contains(field)) {
                        Problem(Where(record, "regions", field) +
                                ": every region but the first needs it");
                    }
                }
            }
            first = false;
            if (!ParseColor(TextOf(record.value.value("bgColor", Json())))) {
                Problem(Where(record, "regions", "bgColor") +
                        ": must be red, green and blue from 0 to 255, as \"150.212.240\"");
            }
            if (TextOf(record.value.value("groundSprite", Json())).empty()) {
                Problem(Where(record, "regions", "groundSprite") +
                        ": every region needs a ground sprite");
            }
        }
        if (Table("regions").size() < 2) {
            Problem("regions: the world needs at least two regions");
        }
        // Chefs: grades 1 to 3 exist; stat weights leave room for the speed stat.
        for (int grade = 1; grade <= 3; ++grade) {
            bool found = false;
            for (const ContentRecord& record : Table("chefGrades")) {
                // Comparing Json values lets a grade of another type simply fail to match, without
                // a conversion that could throw.
                found = found || record.value.value("grade", Json(0)) == Json(grade);
            }
            if (!found) {
                Problem("chefGrades: there is no record of grade " + std::to_string(grade));
            }
        }
        for (const ContentRecord& record : Table("chefStats")) {
            const float sum = record.value.value("prob_stat_price", 0.0f) +
                              record.value.value("prob_stat_guest", 0.0f);
            // The two weights may sum to less than 1: 0.4 and 0.5 leave 0.1 for speed.
            if (sum > 1.0f + kProbabilityTolerance) {
                Problem(Where(record, "chefStats") +
                        ": prob_stat_price + prob_stat_guest exceed 1");
            }
        }
        // Resources drop by a running sum: at most 1 in all.
        float resourceSum = 0.0f;
        for (const ContentRecord& record : Table("resources")) {
            resourceSum += record.value.value("prob", 0.0f);
        }
        // Unlike the lists that go through CheckSumIsOne, a sum below 1 is accepted here.
        if (resourceSum > 1.0f + kProbabilityTolerance) {
            Problem("resources: the drop probabilities sum to more than 1");
        }
        for (const ContentRecord& record : Table("researches")) {
            const Json recipe = record.value.value("required_resources", Json::array());
            // A missing list reads as an empty one, so both are reported.
            if (!recipe.is_array() || recipe.empty()) {
                Problem(Where(record, "researches", "required_resources") +
                        ": the recipe needs at least one resource");
            }
        }
        for (const ContentRecord& record : Table("shopItems")) {
            if (!record.value.contains("price") || !record.value.contains("type")) {
                Problem(Where(record, "shopItems") +
                        ": every shop entry needs a \"type\" and a \"price\"");
            }
        }
        // Quests: every kind of goal is offered; rewards name what they give.
        std::set<std::string> questTypes;
        for (const ContentRecord& record : Table("quests")) {
            // A quest without a type counts as Sell_Count_Food and so covers that kind of goal.
            questTypes.insert(TextOf(record.value.value("type", Json("Sell_Count_Food"))));
            const std::string reward = TextOf(record.value.value("reward_type", Json("Nickname")));
            if ((reward == "Nickname" || reward == "Chef") &&
                !record.value.contains("reward_uid")) {
                Problem(Where(record, "quests", "reward_uid") + ": a " + reward +
                        " reward must name what it gives");
            }
            // A missing amount defaults to 0 and is treated like a written 0.
            if (reward == "Diamond" && record.value.value("reward_amount", Json(0)) == Json(0)) {
                Problem(Where(record, "quests", "reward_amount") +
                        ": a Diamond reward needs an amount");
            }
        }
        const EnumInfo& questType = EnumInfoOf<MsgQuest::QuestType>();
        // Runs over the enumeration itself, so a new QuestType member makes the content need a
        // quest of that type.
        for (const EnumMember& member : questType.members) {
            if (!questTypes.contains(std::string(member.name))) {
                Problem("quests: no quest of type " + std::string(member.name));
            }
        }
        // Skills: the active ones come first in the order the new player owns them.
        std::vector<std::string> active;
        for (const ContentRecord& record : Table("skills")) {
            if (record.value.value("isActive", false)) {
                active.push_back(record.label);
            }
        }
        for (const char* id : {"skill.1", "skill.2", "skill.3"}) {
            // A skill that is missing altogether is left to CheckCatalogue, which lists all three.
            if (Find("skills", id) != nullptr &&
                std::find(active.begin(), active.end(), id) == active.end()) {
                Problem(std::string("skills[") + id + "]: must be an active skill");
            }
        }
        // No test for missing skills is needed, since an id without a record cannot be in the
        // active list.
        for (const char* id : {"skill.4", "skill.5", "skill.6", "skill.7", "skill.8", "skill.9"}) {
            if (std::find(active.begin(), active.end(), id) != active.end()) {
                Problem(std::string("skills[") + id + "]: must not be an active skill");
            }
        }
        // skill.1 must be active too, so its record has to stand after those of skill.2 and
        // skill.3.
        if (active.size() >= 2 && (active[0] != "skill.2" || active[1] != "skill.3")) {
            Problem(
                "skills: the first two active skills must be \"skill.2\" and \"skill.3\" (a new "
                "player owns them; "
                "the tutorial uses skill buttons 1 and 2)");
        }
        // The boost skills multiply by their truncated value, and the revenue report divides by
        // it: every level needs a value of at least 1.
        for (const char* id : {"skill.2", "skill.3"}) {
            const ContentRecord* skill = Find("skills", id);
            // A missing skill gives an empty list and the loop does not run, so `skill` is not
            // null wherever it is used below.
            const Json levels = skill != nullptr ? skill->value.value("upgrade_list", Json::array())
                                                 : Json::array();
            for (std::size_t i = 0; levels.is_array() && i < levels.size(); ++i) {
                // A value of 1.9 is truncated to 1 and passes; 0.9 would become 0, the divisor the
                // game cannot use. A level without a value counts as 0 and is reported.
                if (levels[i].is_object() && levels[i].value("value", 0.0) < 1.0) {
                    Problem(
                        Where(*skill, "skills", "upgrade_list[" + std::to_string(i) + "].value") +
                        ": a boost skill's value must be at least 1 (the game divides by its whole "
                        "part)");
                    break;
                }
            }
        }
        // Chefs level up by the sales of the next level: every level a grade reaches needs its row.
        std::uint64_t topLevel = 0;
        for (const ContentRecord& record : Table("chefGrades")) {
            const Json maxLevel = record.value.value("max_lv", Json(0));
            if (maxLevel.is_number_unsigned()) {
                topLevel = std::max(topLevel, maxLevel.get<std::uint64_t>());
            }
        }
        std::set<std::uint64_t> salesLevels;
        for (const ContentRecord& record : Table("chefSales")) {
            const Json level = record.value.value("lev", Json(0));
            if (level.is_number_unsigned()) {
                salesLevels.insert(level.get<std::uint64_t>());
            }
        }
        // Starts at 2, the first level that can be reached by levelling up, and stops at the first
        // missing row.
        for (std::uint64_t level = 2; level <= topLevel; ++level) {
            if (!salesLevels.contains(level)) {
                Problem("chefSales: no row for level " + std::to_string(level) +
                        " (chefs reach level " + std::to_string(topLevel) +
                        "; a missing row lets a chef level up with every sale)");
                break;
            }
        }
        // Three applicants are drawn, without repetition, from the visible chefs the player does
        // not employ: a full kitchen must still leave three.
        std::size_t visible = 0;
        for (const ContentRecord& record : Table("chefs")) {
            // A chef without isHidden counts as visible.
            visible += record.value.value("isHidden", false) ? 0u : 1u;
        }
        if (const ContentRecord* slots = Find("settings", "max_chef_slot")) {
            const Json value = slots->value.value("value", Json(0));
            // With 10 slots, 13 visible chefs are needed: ten may be employed and three must be
            // left to apply. Twelve visible chefs give 13 > 12 and are reported.
            if (value.is_number_integer() &&
                value.get<std::int64_t>() + 3 > static_cast<std::int64_t>(visible)) {
                Problem(Where(*slots, "settings", "value") + ": " + std::to_string(visible) +
                        " visible chefs cannot fill three applicants for a kitchen of " +
                        value.dump() + " chefs (needs at least " +
                        std::to_string(value.get<std::int64_t>() + 3) + ")");
            }
        }
        if (Table("guests").empty()) {
            Problem("guests: the restaurants need at least one guest kind");
        }
    }

    // --- assets ------------------------------------------------------------------------------

    std::set<std::string> ReadAtlas(const fs::path& assets, const std::string& name) {
        std::set<std::string> sprites;
        const fs::path path = assets / (name + ".atlas.json");
        std::ifstream in(path);
        // A missing atlas is not a problem by itself. Its set stays empty, and each sprite found
        // in no other atlas is then reported with the record that names it.
        if (!in) {
            return sprites;
        }
        try {
            Json atlas = Json::parse(in);
            for (auto it = atlas.at("sprites").begin(); it != atlas.at("sprites").end(); ++it) {
                sprites.insert(it.key());
            }
        } catch (const std::exception& error) {
            // A file that is not valid JSON, or that has no "sprites", becomes a problem, and the
            // other checks carry on with an empty set.
            Problem(path.string() + ": unreadable atlas: " + error.what());
        }
        return sprites;
    }

    // The game drops a store, chef or guest kind whose object template is missing, so each one
    // named must exist.
    void CheckTemplates(const fs::path& resources) {
        struct Kind {
            const char* table;
            const char* folder;
        };
        // Pairs each table with the folder of its templates: a chef whose template is "a" needs
        // Chef/a.json below the resources directory.
        for (const Kind kind :
             {Kind{"stores", "Store"}, Kind{"chefs", "Chef"}, Kind{"guests", "Guest"}}) {
            const auto resolved = mResolved.find(kind.table);
            const std::vector<ContentRecord>& records = Table(kind.table);
            if (resolved == mResolved.end()) {
                continue;
            }
            // Index i is the same record in both lists, because ResolveTables adds one element for
            // each content record. The resolved one is read and the original gives the location.
            for (std::size_t i = 0; i < records.size() && i < resolved->second.size(); ++i) {
                const Json& record = resolved->second[i];
                const Json* holder = &record;
                const char* field = "object_template";
                // A store has its template on its upgrade levels, and the first level's is the one
                // looked up.
                if (std::string_view(kind.table) == "stores") {
                    const auto levels = record.find("upgrade_list");
                    if (levels == record.end() || !levels->is_array() || levels->empty() ||
                        !levels->front().is_object()) {
                        continue;  // reported by the record rules
                    }
                    holder = &levels->front();
                    field = "upgrade_list[0].object_template";
                }
                const std::string name = TextOf(holder->value("object_template", Json()));
                const std::string path = std::string(kind.folder) + "/" + name;
                // The overload with an error code returns false for a path that cannot be read,
                // where the other one may throw.
                std::error_code ec;
                if (name.empty() || !fs::is_regular_file(resources / (path + ".json"), ec)) {
                    Problem(Where(records[i], kind.table, field) + ": the object template \"" +
                            path + "\" does not exist");
                }
            }
        }
    }

    // Every picture a record names is drawn from its SVG drawing at build time.
    void CheckDrawings(const fs::path& art) {
        // Notes what was reported, so a record that names the same undrawn picture in several
        // fields gives one problem. The insert runs only for a missing drawing, because it stands
        // after the file test.
        std::set<std::string> reported;
        for (const NamedPicture& picture : PicturesNamed(mContent)) {
            std::error_code ec;
            const fs::path drawing = PictureDrawing(art, picture.name);
            if (!fs::is_regular_file(drawing, ec) &&
                reported.insert(picture.table + picture.record->label + picture.name).second) {
                Problem(Where(*picture.record, picture.table, picture.field) + ": the picture \"" +
                        picture.name + "\" has no drawing " + drawing.filename().string() + " in " +
                        art.string());
            }
        }
    }

    // Loads the sprite names of the four atlases once, then looks up the pictures that the records
    // name. Depending on the field, a name must be a sprite of certain atlases or a PNG file in a
    // folder. A missing atlas therefore shows up as many missing sprites.
    void CheckAssets(const fs::path& assets) {
        const auto ui = ReadAtlas(assets, "UI/Atlas_UI");
        const auto ui2 = ReadAtlas(assets, "UI/Atlas_UI2");
        const auto chef = ReadAtlas(assets, "UI/Atlas_Chef");
        const auto chef2 = ReadAtlas(assets, "UI/Atlas_Chef2");
        auto inUi = [&](const std::string& s) { return ui.contains(s) || ui2.contains(s); };
        auto inAny = [&](const std::string& s) {
            return inUi(s) || chef.contains(s) || chef2.contains(s);
        };
        auto file = [&](const std::string& folder, const std::string& name) {
            std::error_code ec;
            return fs::is_regular_file(assets / folder / (name + ".png"), ec);
        };
        // The caller works out `ok` beforehand; `path` serves only the message and says where the
        // picture was looked for.
        auto need = [&](const ContentRecord& record, const std::string& table, const char* field,
                        bool ok, const std::string& path) {
            if (!ok) {
                Problem(Where(record, table, field) + ": the asset \"" + path +
                        "\" does not exist");
            }
        };
        for (const ContentRecord& r : Table("foods")) {
            const std::string small = TextOf(r.value.value("icon_small", Json()));
            // An empty name is not skipped: it leads to a file called ".png", so a dish without
            // icon_small is normally reported.
            need(r, "foods", "icon_small", file("Food/Src", small), "Food/Src/" + small);
            const std::string icon = TextOf(r.value.value("icon", Json()));
            need(r, "foods", "icon", inAny(icon), "UI atlas sprite " + icon);
        }
        for (const ContentRecord& r : Table("regions")) {
            const std::string ground = TextOf(r.value.value("groundSprite", Json()));
            need(r, "regions", "groundSprite", file("BG/Src", ground), "BG/Src/" + ground);
            const std::string bg = TextOf(r.value.value("bgSprite", Json()));
            // The background is optional, unlike the ground sprite above it.
            if (!bg.empty()) {
                need(r, "regions", "bgSprite", file("BG/Src", bg), "BG/Src/" + bg);
            }
        }
        for (const ContentRecord& r : Table("quests")) {
            const std::string icon = TextOf(r.value.value("icon", Json()));
            need(r, "quests", "icon", inUi(icon), "UI/Atlas_UI or UI/Atlas_UI2 sprite " + icon);
        }
        auto inChef = [&](const std::string& s) { return chef.contains(s) || chef2.contains(s); };
        for (const ContentRecord& r : Table("chefs")) {
            const std::string icon = TextOf(r.value.value("icon", Json()));
            need(r, "chefs", "icon", inAny(icon), "UI atlas sprite " + icon);
            const std::string idle = TextOf(r.value.value("idle_sprite", Json()));
            need(r, "chefs", "idle_sprite", inChef(idle),
                 "UI/Atlas_Chef or UI/Atlas_Chef2 sprite " + idle);
            const std::string frame = TextOf(r.value.value("prefix", Json())) + "_anim";
            const auto hasFrame = [&](const std::set<std::string>& atlas) {
                // In a sorted set the names that start with `frame` stand together from its lower
                // bound on, so looking at one element is enough. For "a_anim" the bound lands on
                // "a_anim_0" if that is the first such frame.
                auto it = atlas.lower_bound(frame);
                return it != atlas.end() && it->rfind(frame, 0) == 0;
            };
            // A missing prefix leaves just "_anim", which is refused before a sprite name could
            // match it by chance.
            need(r, "chefs", "prefix", frame != "_anim" && (hasFrame(chef) || hasFrame(chef2)),
                 "UI/Atlas_Chef or UI/Atlas_Chef2 frames " + frame + "*");
        }
        const std::vector<std::pair<std::string, const char*>> iconFields = {
            {"skills", "icon"},
            {"researches", "icon"},
            {"resources", "icon"},
            {"shopItems", "icon"},
            {"nicknames", "spriteName"}};
        for (const auto& [table, field] : iconFields) {
            for (const ContentRecord& r : Table(table)) {
                // For these tables the picture is optional, but one that is given must exist; an
                // empty name counts as given.
                if (!r.value.contains(field)) {
                    continue;
                }
                const std::string icon = TextOf(r.value.value(field, Json()));
                need(r, table, field, inAny(icon), "UI atlas sprite " + icon);
            }
        }
    }

    // Both are references, so the content and the options must outlive the Compiler. Find and
    // Table also hand out pointers and references into this content.
    const Content& mContent;
    const CheckOptions& mOptions;
    std::vector<std::string> mProblems;
    // The uid of each accepted id, records and texts alike. mIdOfUid is the reverse and exists to
    // find clashes; AddUid changes the two together.
    std::map<std::string, std::uint32_t> mUids;
    std::map<std::uint32_t, std::string> mIdOfUid;
    // The same pairs in order of registration, which the sorted maps do not keep.
    std::vector<std::pair<std::string, std::uint32_t>> mUidOrder;
    // The table that owns each record id. Text ids are not entered, and that is how AssignUids
    // notices an id used for both.
    std::map<std::string, std::string> mTableOf;
    // The records of each table with uids in place of string ids, in content order.
    std::map<std::string, Json> mResolved;
};

}  // namespace

// The 32-bit FNV-1a hash, relying on unsigned arithmetic to wrap. Changing it renumbers every id
// that has no explicit uid, and renaming an id changes its number for the same reason.
std::uint32_t HashUid(std::string_view id) {
    std::uint32_t hash = 2166136261u;
    for (char c : id) {
        // The cast makes bytes above 127 give the same result whether char is signed or not;
        // without it non-ASCII ids could differ between platforms.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Runs the checks without building anything. An empty result means that BuildContent with the same
// content and options gets past its checks too.
std::vector<std::string> CheckContent(const Content& content, const CheckOptions& options) {
    Compiler compiler(content, options);
    compiler.Run();
    return compiler.Problems();
}

BuildOutput BuildContent(const Content& content, const CheckOptions& options) {
    Compiler compiler(content, options);
    compiler.Run();
    // Assemble needs an empty list, so the problems are thrown here, one to a line, before
    // anything is encoded for output.
    if (!compiler.Problems().empty()) {
        std::string text;
        for (const std::string& problem : compiler.Problems()) {
            text += problem + "\n";
        }
        throw ContentError(text);
    }
    return compiler.Assemble();
}

}  // namespace pallamore::content
