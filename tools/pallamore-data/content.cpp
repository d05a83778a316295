/*
 * Loads a folder of JSON content files and expands them into plain records grouped by table.
 * LoadContent parses the files in sorted order and first gathers the definitions (lists, curves,
 * templates), the version, the strings and the forbidden words; only then does it expand the
 * records, so a record may use a definition from a later file. Expansion is recursive: Expand
 * handles a value by its shape and hands special objects to the generator, curve and selection
 * helpers, which call back into it. A Scope carries definitions, variables and message location
 * down that recursion. Problems end the load with a ContentError.
 */
#include "tools/pallamore-data/content.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/codec/field_visitor.hpp"
#include "data/records/records.hpp"

namespace pallamore::content {
namespace {

namespace fs = std::filesystem;

// "lists", "curves" and "templates" of all files, merged.
struct Definitions {
    Json lists = Json::object();
    Json curves = Json::object();
    Json templates = Json::object();
};

// Holds the definitions by reference, so they must outlive the scope, but owns its variables. A
// nested scope therefore copies them and can set its own "level" without changing the enclosing
// one.
struct Scope {
    const Definitions& defs;
    Json vars;          // object of variables; "level" while a level is generated
    std::string where;  // location prefix for messages
};

// Being noreturn, it may end a branch of a function that returns a value, and code after a failed
// check can rely on the checked condition.
[[noreturn]] void Throw(const std::string& where, const std::string& what) {
    throw ContentError(where + ": " + what);
}

// Keeps message excerpts to 60 bytes: longer text is cut to 57 and gets three dots.
std::string Dump(const Json& value) {
    std::string text = value.dump();
    return text.size() > 60 ? text.substr(0, 57) + "..." : text;
}

// Text form of a variable for substitution into a string.
std::string VarText(const Json& value) {
    // Text goes in raw because dump() would put quotes around it; other types take their JSON
    // form, so 3 becomes "3" and true becomes "true".
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return value.dump();
}

// With level = 3, "{level}" gives the number 3, while "food.{level}" gives the text "food.3".
// Numeric fields written as a lone variable depend on this difference.
Json Substitute(const std::string& text, const Scope& scope) {
    // A text that is exactly one variable takes the variable's value and JSON type.
    if (text.size() > 2 && text.front() == '{' && text.back() == '}' &&
        text.find('{', 1) == std::string::npos) {
        const std::string name = text.substr(1, text.size() - 2);
        if (auto it = scope.vars.find(name); it != scope.vars.end()) {
            return *it;
        }
    }
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('{', pos);
        if (open == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        const std::size_t close = text.find('}', open + 1);
        // An opening brace with no closing one is ordinary text, so the remainder is copied
        // unchanged.
        if (close == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        const std::string name = text.substr(open + 1, close - open - 1);
        out.append(text, pos, open - pos);
        if (auto it = scope.vars.find(name); it != scope.vars.end()) {
            out += VarText(*it);
        } else {
            out.append(text, open, close - open + 1);  // not a variable ("{0}" stays)
        }
        // Scanning resumes after the closing brace in the source text, so braces inside an
        // inserted value are not substituted again.
        pos = close + 1;
    }
    return Json(out);
}

// Only a missing variable takes the fallback; one that is present with another type is an error,
// so a wrongly typed "tier" cannot silently count as 0.
double NumberVar(const Scope& scope, const char* name, double fallback) {
    auto it = scope.vars.find(name);
    if (it == scope.vars.end()) {
        return fallback;
    }
    if (!it->is_number()) {
        Throw(scope.where, std::string("variable \"") + name + "\" is not a number");
    }
    return it->get<double>();
}

// Declared early because the helpers below and Expand call each other. An empty result means "this
// value is absent", which differs from JSON null: the caller leaves out the field or list element.
std::optional<Json> Expand(const Json& value, const Scope& scope);

// Expands before checking the type, so the number may come from a variable, a curve or a
// selection. A selection that yields nothing is an error here, as a number is required.
double ExpandNumber(const Json& value, const Scope& scope, const std::string& what) {
    std::optional<Json> expanded = Expand(value, scope);
    if (!expanded || !expanded->is_number()) {
        Throw(scope.where,
              what + " must be a number, found " + (expanded ? Dump(*expanded) : "nothing"));
    }
    return expanded->get<double>();
}

// Computes (base * growth^(level-1) + step * (level-1)) * tier_growth^tier * rank_growth^(rank-1)
// * scale. With base 100, growth 1.5, step 10 and level 3 that is 100 * 2.25 + 20 = 245, and the
// other factors are 1 by default.
Json EvaluateCurve(const Json& reference, const Scope& scope) {
    static const std::vector<std::string> kRefKeys = {"curve", "scale"};
    for (auto it = reference.begin(); it != reference.end(); ++it) {
        if (std::find(kRefKeys.begin(), kRefKeys.end(), it.key()) == kRefKeys.end()) {
            Throw(scope.where, "unknown key \"" + it.key() + "\" in a curve reference");
        }
    }
    Json curve;
    const Json& named = reference["curve"];
    if (named.is_string()) {
        auto found = scope.defs.curves.find(named.get<std::string>());
        if (found == scope.defs.curves.end()) {
            Throw(scope.where, "unknown curve \"" + named.get<std::string>() + "\"");
        }
        curve = *found;
    } else if (named.is_object()) {
        curve = named;
    } else {
        Throw(scope.where, "\"curve\" must name a curve or hold one");
    }
    static const std::vector<std::string> kCurveKeys = {
        "base", "growth", "step", "tier_growth", "rank_growth", "digits", "float", "decimals"};
    for (auto it = curve.begin(); it != curve.end(); ++it) {
        if (std::find(kCurveKeys.begin(), kCurveKeys.end(), it.key()) == kCurveKeys.end()) {
            Throw(scope.where, "unknown key \"" + it.key() + "\" in a curve");
        }
        // The curve's own keys are used without expansion, so a "{variable}" text is refused here.
        // Only "scale" in the reference can vary with variables beyond level, tier and rank.
        if (!it->is_number() && !it->is_boolean()) {
            Throw(scope.where, "curve key \"" + it.key() + "\" must be a number");
        }
    }
    auto get = [&](const char* key, double fallback) {
        auto it = curve.find(key);
        return it == curve.end() ? fallback : it->get<double>();
    };
    // Levels and ranks count from 1 and tiers from 0, so these defaults make each exponent zero
    // and a curve used outside a generator starts from its plain base.
    const double level = NumberVar(scope, "level", 1);
    const double tier = NumberVar(scope, "tier", 0);
    const double rank = NumberVar(scope, "rank", 1);
    const double scale =
        reference.contains("scale") ? ExpandNumber(reference["scale"], scope, "\"scale\"") : 1.0;
    double value =
        get("base", 0) * std::pow(get("growth", 1), level - 1) + get("step", 0) * (level - 1);
    value *=
        std::pow(get("tier_growth", 1), tier) * std::pow(get("rank_growth", 1), rank - 1) * scale;
    // Catches a power that overflows to infinity or has no real result, before the rounding below
    // works on it.
    if (!std::isfinite(value)) {
        Throw(scope.where, "the curve gives no finite value");
    }
    // Only a true boolean selects the fractional result; "float": 1 still gives a whole number.
    const bool isFloat =
        curve.contains("float") && curve["float"].is_boolean() && curve["float"].get<bool>();
    if (isFloat) {
        // Rounds to a fixed number of decimals: with the default 4, 1.23456 becomes 1.2346.
        const double decimals = get("decimals", 4);
        const double factor = std::pow(10.0, decimals);
        return Json(std::round(value * factor) / factor);
    }
    // Whole results are rounded to leading digits so that they read as neat numbers. With digits
    // 3, 12345.6 has magnitude 5, the factor is 100, and 123.456 rounds to 123, giving 12300. Zero
    // digits turns this off, and values up to three digits long only lose their fraction. The test
    // for value > 0 keeps log10 away from zero.
    const double digits = get("digits", 3);
    if (digits > 0 && value > 0) {
        const double magnitude = std::floor(std::log10(value)) + 1;
        if (magnitude > digits) {
            const double factor = std::pow(10.0, magnitude - digits);
            value = std::round(value / factor) * factor;
        }
    }
    if (value < 0 || value > 1.8e19) {
        Throw(scope.where, "the curve value " + std::to_string(value) +
                               " does not fit an unsigned 64-bit number");
    }
    return Json(static_cast<std::uint64_t>(std::llround(value)));
}

// Gives the number that "bands" and "at" select by: the variable named in "on", or the current
// level without it.
double SelectorValue(const Json& node, const Scope& scope) {
    if (auto on = node.find("on"); on != node.end()) {
        if (!on->is_string()) {
            Throw(scope.where, "\"on\" must name a variable");
        }
        auto var = scope.vars.find(on->get<std::string>());
        if (var == scope.vars.end() || !var->is_number()) {
            Throw(scope.where,
                  "\"on\" names no numeric variable \"" + on->get<std::string>() + "\"");
        }
        return var->get<double>();
    }
    // A curve assumes level 1 when none is set, but a selection refuses to: it would otherwise
    // quietly pick the entry for level 1 in a record that has no level.
    if (!scope.vars.contains("level")) {
        Throw(scope.where, "\"bands\" or \"at\" used outside a generated level (give \"on\")");
    }
    return NumberVar(scope, "level", 1);
}

// Makes a misspelled key an error instead of a setting that is silently ignored.
void CheckKeys(const Json& node, const std::vector<std::string>& allowed, const Scope& scope,
               const char* what) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
            Throw(scope.where, "unknown key \"" + it.key() + "\" in " + what);
        }
    }
}

// Picks the last listed pair whose start is not above the key, so pairs belong in ascending order.
// With [[1, "a"], [10, "b"]], level 9 gives "a", level 10 gives "b" and level 0 gives nothing.
std::optional<Json> ExpandBands(const Json& node, const Scope& scope) {
    CheckKeys(node, {"bands", "on"}, scope, "\"bands\"");
    const Json& bands = node["bands"];
    if (!bands.is_array()) {
        Throw(scope.where, "\"bands\" must be a list of [from, value] pairs");
    }
    const double key = SelectorValue(node, scope);
    const Json* chosen = nullptr;
    // Runs through the whole list even after a match, both because a later pair may still win and
    // so that a malformed later pair is reported.
    for (const Json& band : bands) {
        if (!band.is_array() || band.size() != 2 || !band[0].is_number()) {
            Throw(scope.where,
                  "\"bands\" must be a list of [from, value] pairs, found " + Dump(band));
        }
        if (band[0].get<double>() <= key) {
            chosen = &band[1];
        }
    }
    // A null value ends a band: from that start on the field is absent. Only the chosen value is
    // expanded, so errors inside the other bands' values do not show at this level.
    if (chosen == nullptr || chosen->is_null()) {
        return std::nullopt;
    }
    return Expand(*chosen, scope);
}

// Unlike bands, a value applies only where the key matches exactly; with {"5": "x"}, levels 4 and
// 6 leave the field out.
std::optional<Json> ExpandAt(const Json& node, const Scope& scope) {
    CheckKeys(node, {"at", "on"}, scope, "\"at\"");
    const Json& at = node["at"];
    if (!at.is_object()) {
        Throw(scope.where, "\"at\" must map levels to values");
    }
    const double key = SelectorValue(node, scope);
    for (auto it = at.begin(); it != at.end(); ++it) {
        char* end = nullptr;
        const double level = std::strtod(it.key().c_str(), &end);
        // Refuses keys without a leading number, including the empty key, and keys with something
        // left over, such as "10x".
        if (end == it.key().c_str() || *end != '\0') {
            Throw(scope.where, "\"at\" key \"" + it.key() + "\" is not a number");
        }
        // Compares as numbers and not as text, so the key "10.0" also matches level 10.
        if (level == key) {
            return it->is_null() ? std::nullopt : Expand(*it, scope);
        }
    }
    return std::nullopt;
}

// Merges a generator with the template it names (the generator's own keys win; "record",
// "levels" and "vars" are merged key by key).
Json ResolveTemplate(const Json& generator, const Scope& scope) {
    if (!generator.is_object()) {
        Throw(scope.where, "\"generate\" must be an object");
    }
    CheckKeys(generator, {"template", "count", "first", "matrix", "vars", "record", "levels"},
              scope, "\"generate\"");
    auto name = generator.find("template");
    if (name == generator.end()) {
        return generator;
    }
    if (!name->is_string()) {
        Throw(scope.where, "\"template\" must be a name");
    }
    auto found = scope.defs.templates.find(name->get<std::string>());
    if (found == scope.defs.templates.end()) {
        Throw(scope.where, "unknown template \"" + name->get<std::string>() + "\"");
    }
    // A template may itself name a template. The named one is resolved first and the nearer keys
    // are laid over it, so the generator closest to the use has the last word.
    Json merged = ResolveTemplate(*found, scope);
    for (auto it = generator.begin(); it != generator.end(); ++it) {
        if (it.key() == "template") {
            continue;
        }
        // The merge goes one step deep: an entry for level "5" in the generator replaces the
        // template's whole entry for level "5" and does not blend their fields.
        if ((it.key() == "record" || it.key() == "levels" || it.key() == "vars") &&
            merged.contains(it.key()) && merged[it.key()].is_object() && it->is_object()) {
            for (auto inner = it->begin(); inner != it->end(); ++inner) {
                merged[it.key()][inner.key()] = *inner;
            }
        } else {
            merged[it.key()] = *it;
        }
    }
    return merged;
}

// The variable sets of a matrix: the cross product of its axes in order.
std::vector<Json> MatrixCombinations(const Json& generator, const Scope& scope) {
    // Starts from one empty set, so a generator without a matrix still runs once. An axis with an
    // empty list, in contrast, leaves no sets and so no records.
    std::vector<Json> combos{Json::object()};
    auto matrix = generator.find("matrix");
    if (matrix == generator.end()) {
        return combos;
    }
    if (!matrix->is_object()) {
        Throw(scope.where, "\"matrix\" must map axis names to lists");
    }
    for (auto axis = matrix->begin(); axis != matrix->end(); ++axis) {
        Json entries = *axis;
        if (entries.is_string()) {
            std::string listName = entries.get<std::string>();
            if (listName.empty() || listName[0] != '$') {
                Throw(scope.where,
                      "matrix axis \"" + axis.key() + "\" must be a list or \"$<list name>\"");
            }
            listName.erase(0, 1);
            auto list = scope.defs.lists.find(listName);
            if (list == scope.defs.lists.end()) {
                Throw(scope.where, "unknown list \"" + listName + "\"");
            }
            entries = *list;
        }
        if (!entries.is_array()) {
            Throw(scope.where, "matrix axis \"" + axis.key() + "\" must be a list");
        }
        // Later axes vary fastest: axis a = [1, 2] followed by b = ["x", "y"] gives 1x, 1y, 2x,
        // 2y. Record order follows from this.
        std::vector<Json> next;
        for (const Json& combo : combos) {
            for (const Json& entry : entries) {
                Json merged = combo;
                // An object entry sets several variables together under its own keys and does not
                // set the axis name, which ties related values such as a name and its tier. Any
                // other entry becomes the variable named after the axis.
                if (entry.is_object()) {
                    for (auto it = entry.begin(); it != entry.end(); ++it) {
                        merged[it.key()] = *it;
                    }
                } else {
                    merged[axis.key()] = entry;
                }
                next.push_back(std::move(merged));
            }
        }
        combos = std::move(next);
    }
    return combos;
}

struct Generated {
    Json value;
    Json vars;
};

// Produces the records of one generator: for each matrix combination, one per level when "count"
// is given, or a single one without a level. Lists nested in a record set requireCount; top-level
// records do not, as they may be generated from the matrix alone.
std::vector<Generated> RunGenerator(const Json& raw, const Scope& scope, bool requireCount) {
    const Json generator = ResolveTemplate(raw, scope);
    auto record = generator.find("record");
    if (record == generator.end()) {
        Throw(scope.where, "\"generate\" needs a \"record\"");
    }
    std::optional<std::int64_t> count;
    if (auto it = generator.find("count"); it != generator.end()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
            it->get<std::int64_t>() > 100000) {
            Throw(scope.where, "\"count\" must be a whole number from 0 to 100000");
        }
        count = it->get<std::int64_t>();
    } else if (requireCount) {
        Throw(scope.where, "\"generate\" of a list needs a \"count\"");
    }
    // Levels run from "first" to first + count - 1, so count 3 with first 10 gives 10, 11 and 12.
    std::int64_t first = 1;
    if (auto it = generator.find("first"); it != generator.end()) {
        if (!it->is_number_integer()) {
            Throw(scope.where, "\"first\" must be a whole number");
        }
        first = it->get<std::int64_t>();
    }
    Json levels = generator.value("levels", Json::object());
    if (!levels.is_object()) {
        Throw(scope.where, "\"levels\" must map level numbers to records");
    }
    std::vector<Generated> out;
    for (Json combo : MatrixCombinations(generator, scope)) {
        Json vars = scope.vars;
        // A nested generator has its own levels, so the outer one is removed and cannot be
        // mistaken for it. Other outer variables stay visible.
        vars.erase("level");
        for (auto it = combo.begin(); it != combo.end(); ++it) {
            vars[it.key()] = *it;
        }
        if (auto extra = generator.find("vars"); extra != generator.end()) {
            if (!extra->is_object()) {
                Throw(scope.where, "\"vars\" must be an object");
            }
            // Applied last, so "vars" wins over matrix and enclosing variables of the same name.
            // The values are stored as written, without expansion.
            for (auto it = extra->begin(); it != extra->end(); ++it) {
                vars[it.key()] = *it;
            }
        }
        // Builds one record: level overrides are laid over the raw record first and the result is
        // expanded afterwards. Overrides can therefore use variables and curves, and a null
        // override removes a field.
        auto emit = [&](std::optional<std::int64_t> level) {
            Scope inner{scope.defs, vars, scope.where};
            Json base = *record;
            if (level) {
                // The JSON reader stores non-negative whole numbers as unsigned, so a level does
                // the same and a field filled from "{level}" has the type of a hand-written
                // number.
                if (*level >= 0) {
                    inner.vars["level"] = static_cast<std::uint64_t>(*level);
                } else {
                    inner.vars["level"] = *level;
                }
                inner.where = scope.where + " (level " + std::to_string(*level) + ")";
                // The lookup uses plain decimal text, so level 5 finds "5" but not "05". A key
                // outside the generated range has no effect.
                if (auto over = levels.find(std::to_string(*level)); over != levels.end()) {
                    if (!over->is_object() || !base.is_object()) {
                        Throw(inner.where, "a \"levels\" entry must be an object");
                    }
                    for (auto it = over->begin(); it != over->end(); ++it) {
                        base[it.key()] = *it;
                    }
                }
            }
            std::optional<Json> value = Expand(base, inner);
            // A record that expands to nothing, for instance through a band with no match, is
            // skipped and leaves no gap.
            if (value) {
                out.push_back({std::move(*value), inner.vars});
            }
        };
        if (count) {
            for (std::int64_t i = 0; i < *count; ++i) {
                emit(first + i);
            }
        } else {
            emit(std::nullopt);
        }
    }
    return out;
}

// Turns an authored value into its final form. The keys "generate", "curve", "bands" and "at" mark
// special objects and so cannot serve as ordinary field names; the first one found in that order
// decides the handling, and the helper then rejects keys that do not belong.
std::optional<Json> Expand(const Json& value, const Scope& scope) {
    if (value.is_string()) {
        return Substitute(value.get<std::string>(), scope);
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& element : value) {
            // Absent elements are dropped and the list closes up, but a literal null element
            // stays, since only object fields treat null as absent.
            if (auto expanded = Expand(element, scope)) {
                out.push_back(std::move(*expanded));
            }
        }
        return out;
    }
    if (!value.is_object()) {
        return value;
    }
    if (value.contains("generate")) {
        if (value.size() != 1) {
            Throw(scope.where, "\"generate\" must stand alone in its object");
        }
        // The generated records form one list as the value. Inside an array this gives a nested
        // list; the items are not spliced into the surrounding one.
        Json list = Json::array();
        for (Generated& item : RunGenerator(value["generate"], scope, true)) {
            list.push_back(std::move(item.value));
        }
        return list;
    }
    if (value.contains("curve")) {
        return EvaluateCurve(value, scope);
    }
    if (value.contains("bands")) {
        return ExpandBands(value, scope);
    }
    if (value.contains("at")) {
        return ExpandAt(value, scope);
    }
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
        // Only the location changes, so a message deep in a record names the path to the field.
        Scope inner{scope.defs, scope.vars, scope.where + "." + it.key()};
        if (it->is_null()) {
            continue;  // null: the field is absent
        }
        if (auto expanded = Expand(*it, inner)) {
            out[it.key()] = std::move(*expanded);
        }
    }
    return out;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ContentError(path.string() + ": cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string LineAndColumn(const std::string& text, std::size_t byte) {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Parses with a check against the same key twice in one object, which the JSON reader would
// otherwise resolve silently.
Json ParseJson(const std::string& text, const std::string& file) {
    // One list of keys per object still open, so the same key in an outer and an inner object is
    // not a duplicate.
    std::vector<std::vector<std::string>> keysSeen;
    std::string duplicate;
    auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        (void)depth;
        switch (event) {
            case Json::parse_event_t::object_start:
                keysSeen.emplace_back();
                break;
            case Json::parse_event_t::object_end:
                if (!keysSeen.empty()) {
                    keysSeen.pop_back();
                }
                break;
            case Json::parse_event_t::key:
                if (!keysSeen.empty()) {
                    const std::string key = parsed.get<std::string>();
                    auto& keys = keysSeen.back();
                    // Only the first repeated key is kept and reported after parsing, so a syntax
                    // error anywhere in the file takes precedence.
                    if (std::find(keys.begin(), keys.end(), key) != keys.end() &&
                        duplicate.empty()) {
                        duplicate = key;
                    }
                    keys.push_back(key);
                }
                break;
            default:
                break;
        }
        // Returning true keeps the parsed value; the callback only watches.
        return true;
    };
    try {
        Json json = Json::parse(text, callback);
        if (!duplicate.empty()) {
            throw ContentError(file + ": the key \"" + duplicate +
                               "\" appears twice in one object");
        }
        return json;
    } catch (const Json::parse_error& error) {
        std::string message = error.what();
        // Cuts off the library's own prefix, since the message already gives the position as line
        // and column.
        if (auto pos = message.find("syntax error"); pos != std::string::npos) {
            message = message.substr(pos);
        }
        throw ContentError(file + ": malformed JSON at " + LineAndColumn(text, error.byte) + ": " +
                           message);
    }
}

void MergeDefinitions(Json& into, const Json& from, const std::string& file, const char* section) {
    if (!from.is_object()) {
        throw ContentError(file + ": \"" + std::string(section) + "\" must be an object");
    }
    for (auto it = from.begin(); it != from.end(); ++it) {
        // Names are unique per section across all files, so the order in which files are read
        // cannot change which definition applies.
        if (into.contains(it.key())) {
            throw ContentError(file + ": " + section + " \"" + it.key() + "\" is defined twice");
        }
        into[it.key()] = *it;
    }
}

}  // namespace

// Derives the allowed sections from the list fields of MsgGameData, once on first use, so a new
// list field there is accepted as a section without a change here.
const std::vector<std::string>& DocumentTables() {
    static const std::vector<std::string> kTables = [] {
        std::vector<std::string> names;
        for (const FieldInfo& field : RecordInfoOf<MsgGameData>().fields) {
            if (field.isList) {
                names.emplace_back(field.name);
            }
        }
        return names;
    }();
    return kTables;
}

// An unknown name, or a field that is not a list, gives an empty string and no error.
std::string TableRecordType(const std::string& table) {
    for (const FieldInfo& field : RecordInfoOf<MsgGameData>().fields) {
        if (field.isList && field.name == table) {
            return std::string(field.recordType);
        }
    }
    return "";
}

// Expands one value without any files: missing definition sections count as empty, and messages
// start with "value".
std::optional<Json> ExpandForTest(const Json& value, const Json& definitions, const Json& vars) {
    Definitions defs;
    defs.lists = definitions.value("lists", Json::object());
    defs.curves = definitions.value("curves", Json::object());
    defs.templates = definitions.value("templates", Json::object());
    Scope scope{defs, vars, "value"};
    return Expand(value, scope);
}

Content LoadContent(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        throw ContentError(dir.string() + ": is not a content folder");
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ".json") {
            files.push_back(it->path());
        }
    }
    if (ec) {
        throw ContentError(dir.string() + ": cannot be listed: " + ec.message());
    }
    // Directory listing order is unspecified; sorting fixes the record order and which of two
    // duplicates is called the first.
    std::sort(files.begin(), files.end());

    struct Parsed {
        std::string file;
        Json json;
    };
    // Keeps the parsed files until all definitions are merged, because records are expanded only
    // in the second pass.
    std::vector<Parsed> parsed;
    Definitions defs;
    Content content;
    bool haveVersion = false;
    const auto& tables = DocumentTables();
    for (const fs::path& path : files) {
        // Relative paths with forward slashes make messages the same on each platform and wherever
        // the folder lies.
        const std::string file = fs::relative(path, dir).generic_string();
        Json json = ParseJson(ReadFile(path), file);
        if (!json.is_object()) {
            throw ContentError(file + ": the file must hold one JSON object");
        }
        for (auto it = json.begin(); it != json.end(); ++it) {
            const std::string& key = it.key();
            if (key == "lists") {
                MergeDefinitions(defs.lists, *it, file, "list");
            } else if (key == "curves") {
                MergeDefinitions(defs.curves, *it, file, "curve");
            } else if (key == "templates") {
                MergeDefinitions(defs.templates, *it, file, "template");
            } else if (key == "version") {
                // The unsigned check refuses negative and fractional numbers; the comparison then
                // makes the narrowing to 32 bits lossless.
                if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 0xFFFFFFFFull) {
                    throw ContentError(file + ": \"version\" must be an unsigned 32-bit number");
                }
                if (haveVersion) {
                    throw ContentError(file + ": \"version\" is given twice");
                }
                haveVersion = true;
                content.version = it->get<std::uint32_t>();
            } else if (key == "strings") {
                if (!it->is_object()) {
                    throw ContentError(file + ": \"strings\" must map language codes to texts");
                }
                for (auto lang = it->begin(); lang != it->end(); ++lang) {
                    if (!lang->is_object()) {
                        throw ContentError(file + ": strings." + lang.key() +
                                           " must map string ids to texts");
                    }
                    // Creates the language entry even if it holds no texts. Several files may add
                    // to one language, but an id may occur only once in it.
                    auto& table = content.strings[lang.key()];
                    for (auto entry = lang->begin(); entry != lang->end(); ++entry) {
                        if (!entry->is_string()) {
                            throw ContentError(file + ": strings." + lang.key() + "[" +
                                               entry.key() + "] must be a text");
                        }
                        if (auto old = table.find(entry.key()); old != table.end()) {
                            throw ContentError(file + ": strings." + lang.key() +
                                               ": duplicate string id \"" + entry.key() +
                                               "\" (first in " + old->second.file + ")");
                        }
                        table[entry.key()] = {entry->get<std::string>(), file};
                    }
                }
            } else if (key == "forbidden") {
                if (!it->is_array()) {
                    throw ContentError(file + ": \"forbidden\" must be a list of words");
                }
                for (const Json& word : *it) {
                    if (!word.is_string() || word.get<std::string>().empty()) {
                        throw ContentError(file + ": \"forbidden\" must hold non-empty texts only");
                    }
                    content.forbidden.push_back({word.get<std::string>(), file});
                }
            } else if (key == "uids") {
                // Tested before the general table lookup, so an authored "uids" gets this message
                // even when it is a list field of the document.
                throw ContentError(file +
                                   ": the \"uids\" table is filled by the tool; do not author it");
            } else if (std::find(tables.begin(), tables.end(), key) == tables.end()) {
                throw ContentError(file + ": unknown section \"" + key + "\"");
            } else if (!it->is_array()) {
                throw ContentError(file + ": " + key + " must be a list of records");
            }
        }
        parsed.push_back({file, std::move(json)});
    }
    if (!haveVersion) {
        throw ContentError(dir.string() + ": no file gives the document \"version\"");
    }

    // Shared by all tables, so an id must be unique in the whole content and not just within its
    // table.
    std::map<std::string, std::string> idOwner;  // id -> "file: table"
    for (const std::string& table : tables) {
        if (table == "uids") {
            continue;
        }
        // Creates an entry for each authorable table, even without records. Records follow sorted
        // file order, then their order in the file.
        auto& records = content.tables[table];
        for (const Parsed& source : parsed) {
            auto section = source.json.find(table);
            if (section == source.json.end()) {
                continue;
            }
            // Counts authored items, not produced records, so messages about generated records
            // point to the generator that made them.
            std::size_t index = 0;
            for (const Json& item : *section) {
                const std::string where =
                    source.file + ": " + table + "[" + std::to_string(index) + "]";
                ++index;
                std::vector<Json> produced;
                if (item.is_object() && item.contains("generate")) {
                    if (item.size() != 1) {
                        Throw(where, "\"generate\" must stand alone in its object");
                    }
                    Scope scope{defs, Json::object(), where};
                    for (Generated& generated : RunGenerator(item["generate"], scope, false)) {
                        produced.push_back(std::move(generated.value));
                    }
                } else if (item.is_object()) {
                    Scope scope{defs, Json::object(), where};
                    produced.push_back(*Expand(item, scope));
                } else {
                    Throw(where, "expected a record object, found " + Dump(item));
                }
                for (Json& record : produced) {
                    // Checked after expansion, so the id may be built from variables. A generator
                    // needs them there: "food.{level}" with count 3 gives food.1, food.2 and
                    // food.3, while a constant id fails as a duplicate on the second record.
                    auto id = record.find("id");
                    if (id == record.end() || !id->is_string() || id->get<std::string>().empty()) {
                        Throw(where,
                              "the record has no \"id\" (a readable string id such as "
                              "\"food.korean.1\")");
                    }
                    // A copy is needed because the record that holds the id is moved away below.
                    const std::string label = id->get<std::string>();
                    if (auto old = idOwner.find(label); old != idOwner.end()) {
                        throw ContentError(source.file + ": " + table + "[" + label +
                                           "]: duplicate id \"" + label + "\" (first in " +
                                           old->second + ")");
                    }
                    idOwner[label] = source.file + ": " + table;
                    records.push_back({std::move(record), source.file, label});
                }
            }
        }
    }
    return content;
}

}  // namespace pallamore::content
