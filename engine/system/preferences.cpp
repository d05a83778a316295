/*
 * Keeps typed key/value preferences in a map guarded by a mutex and moves them to and from one
 * JSON file. Loading builds a separate map and takes it over only if the whole file is good;
 * otherwise the store starts empty and the file is moved aside, or left alone when it may not be
 * read. Getters and setters touch memory only, and the setters and deletes mark the store dirty
 * until Save succeeds. The process-wide store at the end is created on demand under its own mutex.
 */
#include "engine/system/preferences.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/system/log.hpp"
#include "engine/system/utf8.hpp"

namespace engine {
namespace {

using Json = nlohmann::json;

// The file: {"format": 1, "values": {"key": {"int": 5}, "k2": {"float": 0.5},
// "k3": {"string": "text"}, "k4": {"hex": "ff00"}}}. Text that is not valid UTF-8 is kept as
// "hex" so that no byte is lost; floats that JSON cannot hold are "nan", "inf" or "-inf".
constexpr int kFormat = 1;

// Writes two digits for each byte, high half first.
std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        // Plain char may be signed; without this cast a byte such as 0xFF could become a negative
        // index into kDigits.
        const auto b = static_cast<unsigned char>(ch);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

// The reverse of ToHex, and as strict: lowercase digits only and an even length, otherwise
// nullopt. Empty text gives an empty string.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    auto nibble = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') {
            return ch - '0';
        }
        if (ch >= 'a' && ch <= 'f') {
            return ch - 'a' + 10;
        }
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]);
        const int lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        // For "4a", hi is 4 and lo is 10, which gives 64 + 10 = 74, the byte 0x4A.
        out.push_back(static_cast<char>((hi << 4) | lo));
    }
    return out;
}

// NaN and the infinities become strings because JSON has no number for them. Widening a finite
// float to double is exact, so the same float comes back on load.
Json FloatToJson(float value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    return static_cast<double>(value);
}

std::optional<float> FloatFromJson(const Json& value) {
    if (value.is_number()) {
        const double d = value.get<double>();
        // Checked before the cast, because converting a double outside float's range is undefined.
        // A value such as 1e39 is refused rather than turned into infinity.
        if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
            return std::nullopt;
        }
        return static_cast<float>(d);
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text == "nan") {
            return std::numeric_limits<float>::quiet_NaN();
        }
        if (text == "inf") {
            return std::numeric_limits<float>::infinity();
        }
        if (text == "-inf") {
            return -std::numeric_limits<float>::infinity();
        }
    }
    return std::nullopt;
}

}  // namespace

PreferenceStore::PreferenceStore(std::filesystem::path path) : mPath(std::move(path)) {
    std::lock_guard lock(mMutex);
    LoadLocked();
}

// The caller must hold mMutex; it is not recursive, so locking it here would deadlock. The members
// are reset first, so an early return leaves an empty, unmodified store.
void PreferenceStore::LoadLocked() {
    mValues.clear();
    mDirty = false;
    // Cleared on each load, so a Reload that can read the file again lets Save write it.
    mAccessProblem.clear();
    ReadResult read = ReadFile(mPath, kMaxFileBytes);
    if (read.failure == ReadFailure::Missing) {
        return;  // first run: an empty store
    }
    if (read.failure == ReadFailure::NoAccess) {
        // Someone else's file (a run as another user, say): it may hold the only copy of the
        // player's save, so it is neither moved nor ever written over.
        mAccessProblem =
            "'" + mPath.string() + "' cannot be read: " + DescribeOwnerAndRights(mPath);
        LogError("preference file " + mAccessProblem +
                 "; starting with empty preferences, and the file is not written");
        return;
    }
    // An empty problem means success. Values are collected in the local map, so one bad entry
    // rejects the whole file and no partial set reaches mValues.
    std::string problem;
    std::map<std::string, Value, std::less<>> values;
    // Read failures other than a missing or forbidden file arrive here and are treated like
    // content that cannot be parsed.
    if (!read.bytes) {
        problem = read.error;
    } else {
        const std::string_view text(reinterpret_cast<const char*>(read.bytes->data()),
                                    read.bytes->size());
        // With exceptions off, bad syntax yields a discarded value, which the next check catches.
        const Json root = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        // The order of these tests matters: root is const, and the library's const operator[] must
        // not be used on a key that is absent, so contains() comes first.
        if (root.is_discarded() || !root.is_object()) {
            problem = "not a JSON object";
        } else if (!root.contains("format") || root["format"] != kFormat) {
            problem = "unknown format";
        } else if (!root.contains("values") || !root["values"].is_object()) {
            problem = "no values";
        } else {
            for (const auto& [key, entry] : root["values"].items()) {
                // An entry names exactly one kind, so an empty object or one with both "int" and
                // "float" is refused.
                if (!entry.is_object() || entry.size() != 1) {
                    problem = "bad entry '" + key + "'";
                    break;
                }
                // The kind decides which JSON types are accepted. Under "int", 5 passes but 5.0
                // and 3000000000 do not; under "float", both 5 and 5.0 pass.
                const std::string& kind = entry.begin().key();
                const Json& value = entry.begin().value();
                // (A number beyond the signed 64-bit range is unsigned: it would wrap.)
                if (kind == "int" && value.is_number_integer() &&
                    (!value.is_number_unsigned() ||
                     value.get<std::uint64_t>() <=
                         static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) &&
                    value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                    value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) {
                    values[key] = static_cast<std::int32_t>(value.get<std::int64_t>());
                } else if (kind == "float" && FloatFromJson(value)) {
                    values[key] = *FloatFromJson(value);
                } else if (kind == "string" && value.is_string()) {
                    values[key] = value.get<std::string>();
                } else if (kind == "hex" && value.is_string() &&
                           FromHex(value.get_ref<const std::string&>())) {
                    // Decoded bytes are stored as an ordinary string, so GetString does not show
                    // which form the file used.
                    values[key] = *FromHex(value.get_ref<const std::string&>());
                } else {
                    problem = "bad entry '" + key + "'";
                    break;
                }
            }
        }
    }
    if (problem.empty()) {
        mValues = std::move(values);
        return;
    }
    // Keep the unreadable file for inspection; the store starts empty.
    const pallamore::Expected<std::filesystem::path> aside =
        KeepAside(mPath, ".corrupt", kEarlierCorruptCopies);
    LogWarning("preference file '" + mPath.string() + "' is unreadable (" + problem +
               "); starting with empty preferences" +
               (aside ? ", the file was kept as '" + aside->string() + "'"
                      : ", and it could not be moved aside: " + aside.Error()));
}

// The map's transparent comparator lets find take the string_view without building a string. Kinds
// are not converted: a key holding a float gives the default here, even if the float is a whole
// number.
std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    std::lock_guard lock(mMutex);
    auto it = mValues.find(key);
    if (it == mValues.end()) {
        return defaultValue;
    }
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(mMutex);
    auto it = mValues.find(key);
    if (it == mValues.end()) {
        return defaultValue;
    }
    const auto* value = std::get_if<float>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

// Returns a copy, so the result stays valid after the lock is released and the key is changed or
// deleted.
std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(mMutex);
    auto it = mValues.find(key);
    if (it == mValues.end()) {
        return std::string(defaultValue);
    }
    const auto* value = std::get_if<std::string>(&it->second);
    return value != nullptr ? *value : std::string(defaultValue);
}

// Replaces the whole variant, so a key that held text becomes an integer. The store is marked
// dirty without comparing the old value with the new one.
void PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
    std::lock_guard lock(mMutex);
    mValues.insert_or_assign(std::string(key), Value(value));
    mDirty = true;
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    std::lock_guard lock(mMutex);
    mValues.insert_or_assign(std::string(key), Value(value));
    mDirty = true;
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mMutex);
    mValues.insert_or_assign(std::string(key), Value(std::string(value)));
    mDirty = true;
}

bool PreferenceStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mMutex);
    return mValues.find(key) != mValues.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mMutex);
    auto it = mValues.find(key);
    if (it != mValues.end()) {
        mValues.erase(it);
    }
    mDirty = true;
}

// The file keeps its old values until the next successful Save.
void PreferenceStore::DeleteAll() {
    std::lock_guard lock(mMutex);
    mValues.clear();
    mDirty = true;
}

bool PreferenceStore::IsDirty() const {
    std::lock_guard lock(mMutex);
    return mDirty;
}

std::string PreferenceStore::AccessProblem() const {
    std::lock_guard lock(mMutex);
    return mAccessProblem;
}

// The mutex is held from building the JSON until the file is replaced, so no setter can slip in a
// change that clearing mDirty would then hide.
pallamore::Status PreferenceStore::Save() {
    std::lock_guard lock(mMutex);
    // Comes before any file work, so a file that could not be read is not overwritten with the
    // empty store that loading left behind.
    if (!mAccessProblem.empty()) {
        return pallamore::Status::Failure("preferences are not saved: " + mAccessProblem);
    }
    Json values = Json::object();
    for (const auto& [key, value] : mValues) {
        Json entry = Json::object();
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            entry["int"] = *i;
        } else if (const auto* f = std::get_if<float>(&value)) {
            entry["float"] = FloatToJson(*f);
        } else {
            const std::string& s = std::get<std::string>(value);
            // The JSON library's dump throws on a string that is not UTF-8, so such bytes must be
            // stored as hex.
            if (IsValidUtf8(s)) {
                entry["string"] = s;
            } else {
                entry["hex"] = ToHex(s);
            }
        }
        // The same limit applies to keys, but the format has no hex form for them. Such an entry
        // is left out with a warning and the others are still written.
        if (IsValidUtf8(key)) {
            values[key] = std::move(entry);
        } else {
            LogWarning("preference key that is not UTF-8 is not saved");
        }
    }
    Json root = Json::object();
    root["format"] = kFormat;
    root["values"] = std::move(values);
    const std::string text = root.dump(1, '\t') + "\n";
    pallamore::Status status = AtomicReplaceFile(mPath, text);
    if (status) {
        mDirty = false;
    } else {
        // mDirty stays set so that a later Save can be seen to be needed. This is logged with
        // mMutex held, so a log sink must not call back into this store.
        LogError("cannot save preferences: " + status.Error());
    }
    return status;
}

void PreferenceStore::Reload() {
    std::lock_guard lock(mMutex);
    LoadLocked();
}

namespace {
// Guards creating and destroying the pointer only; calls on the store itself rely on its own
// mutex.
std::mutex gDefaultMutex;
std::unique_ptr<PreferenceStore> gDefault;
}  // namespace

// The data folder is looked up only when the store is created. The returned reference is valid
// until ResetDefaultPreferences, so do not keep it across that call.
PreferenceStore& DefaultPreferences() {
    std::lock_guard lock(gDefaultMutex);
    if (!gDefault) {
        gDefault = std::make_unique<PreferenceStore>(DataFolder() / PreferenceStore::kFileName);
    }
    return *gDefault;
}

// Destroys the store without saving, so call Save first to keep changes, and make sure no other
// thread is still using it. With no store open this does nothing.
void ResetDefaultPreferences() {
    std::lock_guard lock(gDefaultMutex);
    gDefault.reset();
}

}  // namespace engine
