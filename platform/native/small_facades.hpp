#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native/native_bridge.hpp"
#include "platform/support/kobal_singleton.hpp"

namespace pallamore {

// The native message box (Android only). Replies carry numbers and text joined by "_".
class KobalGameMsgBox : public KobalSingleton<KobalGameMsgBox>, public NativeReplyReceiver {
  public:
    static constexpr const char* kTypeName = "KobalGameLib.KobalGameMsgBox";
    using deleClosed = std::function<void(std::int32_t tag, std::int32_t index)>;
    using deleInputClosed =
        std::function<void(std::int32_t tag, std::int32_t index, const std::string& text)>;

    void SetOnClosed(deleClosed callback) { mOnClosed = std::move(callback); }
    void SetOnInputClosed(deleInputClosed callback) { mOnInputClosed = std::move(callback); }

    void Show(std::int32_t tag, const std::string& title, const std::string& msg,
              const std::vector<std::string>& args);

    // "tag_index": calls SetOnClosed(tag, index). A reply with too few parts or a part that is
    // not a decimal 32-bit integer is reported in the engine log and calls nothing.
    void OnMsgBoxResult(const std::string& text);
    // "tag_index_input": the input is the third part only (text after a further "_" is dropped).
    void OnMsgInputBoxResult(const std::string& text);

    bool OnNativeReply(std::string_view method, const NativeText& argument) override;
    void OnCreate() override;

  private:
    deleClosed mOnClosed;
    deleInputClosed mOnInputClosed;
};

// Another app to launch or install.
struct AppLaunchInfo {
    std::string market;
    std::string pkgName;
    std::string urlScheme;
    std::string appId;
    std::string utmMedium;
    std::string utmCampaign;

    AppLaunchInfo() = default;
    AppLaunchInfo(std::string market_, std::string pkgName_, std::string urlScheme_,
                  std::string appId_)
        : market(std::move(market_)),
          pkgName(std::move(pkgName_)),
          urlScheme(std::move(urlScheme_)),
          appId(std::move(appId_)) {}
};

class KobalGameAppLaunch : public KobalSingleton<KobalGameAppLaunch>, public NativeReplyReceiver {
  public:
    static constexpr const char* kTypeName = "KobalGameLib.KobalGameAppLaunch";
    // Android: asks the plugin; elsewhere false.
    bool IsInstalled(const AppLaunchInfo& info);
    // Android: asks the plugin to open the store page; elsewhere nothing.
    void InstallApp(const AppLaunchInfo& info);

    bool OnNativeReply(std::string_view method, const NativeText& argument) override;
    void OnCreate() override;
};

// Device information from the plugin's utility class. These have no desktop answer: without the
// plugin they raise NativeCallError like any plugin call. GetOS and GetStrTimeZone are fixed.
class KobalGameUtils {
  public:
    static std::string GetDeviceModelName();
    static std::string GetOSVersion();
    static std::string GetLanguageCode();
    static std::string GetCountryCode();
    static std::string GetOS() { return "android"; }
    static std::string GetStrTimeZone() { return "Asia/Seoul"; }
};

// The ad-tracking authorisation helper; this platform never supports tracking authorisation.
class IosAdHelper {
  public:
    enum class TrackingAuthStatus {
        NotDetermined = 0,
        Restricted = 1,
        Denied = 2,
        Authorized = 3,
        NotSupported = 4,
    };
    using Callback = std::function<void(TrackingAuthStatus)>;

    static TrackingAuthStatus GetTrackingAuthStatus() { return TrackingAuthStatus::NotSupported; }
    // Keeps the callback as the current one and calls it at once with NotSupported.
    static void ShowTrackingPopup(Callback callback);
    // For the native side: calls the current callback with the value when one is set.
    static void ShowTrackingPopupCallback(std::int32_t value);
    static void Register() {}
    static void UpdateConversionValue(std::int32_t /*value*/) {}

  private:
    static inline Callback s_CurrentCallback;
};

// The library's log facade: every operation is without effect (diagnostics go to the engine log).
class VardinLog {
  public:
    enum class Type { Log = 1, Warning = 2, Error = 3, Exception = 4 };
    template <typename... Args>
    static void Log(std::string_view /*format*/, const Args&... /*args*/) {}
    template <typename... Args>
    static void LogWarning(std::string_view /*format*/, const Args&... /*args*/) {}
    template <typename... Args>
    static void LogError(std::string_view /*format*/, const Args&... /*args*/) {}
    static void LogException(const std::exception& /*exception*/) {}
};

// The library's settings asset. The build never loads it: Instance() is none at run time.
struct Rgba8 {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;
};

class KobalGameSettings {
  public:
    static KobalGameSettings* Instance() { return instance; }
    void DirtyEditor() {}

    std::string androidCmsId;
    std::string androidAppId;
    std::string androidUrlScheme;
    std::string androidPushIconName = "app_small_icon";
    Rgba8 androidPushColor;
    std::string iosCmsId;
    std::string iosAppId;
    std::string iosUrlScheme;
    std::string iosKeychainSharing;

  private:
    static inline KobalGameSettings* instance = nullptr;
};

}  // namespace pallamore
