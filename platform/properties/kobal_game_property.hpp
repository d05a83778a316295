#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/support/kobal_singleton.hpp"

namespace engine {
class PreferenceStore;
}

namespace pallamore {

// Typed key/value flags and texts of the device, kept in the engine's preference store (the same
// store and name space as the save's preference copy). bool is the integer kind, 1 or 0, and only
// exactly 1 reads as true; double is stored narrowed to single precision. `autoSave` has no
// effect: values reach the disk when the preference store is next saved (or by Save()).
class KobalGameProperty : public KobalSingleton<KobalGameProperty> {
  public:
    static constexpr const char* kTypeName = "KobalGameLib.KobalGameProperty";

    bool GetBool(std::string_view k, bool defVal) const;
    void SetBool(std::string_view k, bool val, bool autoSave);
    std::int32_t GetInt(std::string_view k, std::int32_t defVal) const;
    void SetInt(std::string_view k, std::int32_t val, bool autoSave);
    float GetFloat(std::string_view k, float defVal) const;
    void SetFloat(std::string_view k, float val, bool autoSave);
    double GetDouble(std::string_view k, double defVal) const;
    void SetDouble(std::string_view k, double val, bool autoSave);
    std::string GetString(std::string_view k, std::string_view defVal) const;
    void SetString(std::string_view k, std::string_view val, bool autoSave);
    void Delete(std::string_view k);
    // Flushes the preference store when a setter or Delete ran since the last Save.
    void Save();

    // Set by every setter and Delete; cleared by Save.
    static bool NeedSave() { return needSave; }

    // The store the property uses; the engine's default store unless a test sets another.
    static engine::PreferenceStore& Store();
    static void SetStoreForTesting(engine::PreferenceStore* store);

  private:
    static inline bool needSave = false;
};

}  // namespace pallamore
