/*
 * Keeps typed settings by passing each read and write to one preference store, picked by Store()
 * on every call. Setters and Delete change the store at once and raise needSave, a static flag.
 * Save writes the store out only when that flag is up, so calling it without changes costs no disk
 * write.
 */
#include "platform/properties/kobal_game_property.hpp"

#include "engine/system/log.hpp"
#include "engine/system/preferences.hpp"

namespace pallamore {

namespace {
// Not owned: whoever sets it keeps the store alive while it is in use. Null selects the engine's
// default store.
engine::PreferenceStore* gStoreOverride = nullptr;
}

engine::PreferenceStore& KobalGameProperty::Store() {
    return gStoreOverride != nullptr ? *gStoreOverride : engine::DefaultPreferences();
}

void KobalGameProperty::SetStoreForTesting(engine::PreferenceStore* store) {
    gStoreOverride = store;
}

bool KobalGameProperty::GetBool(std::string_view k, bool defVal) const {
    // A stored 2 reads as false even when defVal is true, because the default stands in only for a
    // missing key.
    return Store().GetInt(k, defVal ? 1 : 0) == 1;
}

void KobalGameProperty::SetBool(std::string_view k, bool val, bool /*autoSave*/) {
    Store().SetInt(k, val ? 1 : 0);
    needSave = true;
}

std::int32_t KobalGameProperty::GetInt(std::string_view k, std::int32_t defVal) const {
    return Store().GetInt(k, defVal);
}

void KobalGameProperty::SetInt(std::string_view k, std::int32_t val, bool /*autoSave*/) {
    Store().SetInt(k, val);
    needSave = true;
}

float KobalGameProperty::GetFloat(std::string_view k, float defVal) const {
    return Store().GetFloat(k, defVal);
}

void KobalGameProperty::SetFloat(std::string_view k, float val, bool /*autoSave*/) {
    Store().SetFloat(k, val);
    needSave = true;
}

double KobalGameProperty::GetDouble(std::string_view k, double defVal) const {
    // The default is narrowed as well, so 0.1 comes back as about 0.100000001 whether it was
    // stored or not.
    return static_cast<double>(Store().GetFloat(k, static_cast<float>(defVal)));
}

void KobalGameProperty::SetDouble(std::string_view k, double val, bool /*autoSave*/) {
    Store().SetFloat(k, static_cast<float>(val));
    needSave = true;
}

std::string KobalGameProperty::GetString(std::string_view k, std::string_view defVal) const {
    return Store().GetString(k, defVal);
}

void KobalGameProperty::SetString(std::string_view k, std::string_view val, bool /*autoSave*/) {
    Store().SetString(k, val);
    needSave = true;
}

void KobalGameProperty::Delete(std::string_view k) {
    Store().DeleteKey(k);
    needSave = true;
}

void KobalGameProperty::Save() {
    if (needSave) {
        const pallamore::Status saved = Store().Save();
        if (!saved) {
            engine::LogWarning("KobalGameProperty.Save: " + saved.Error());
        }
    }
    needSave = false;
}

}  // namespace pallamore
