/*
 * Turns facade calls into named plugin calls and plugin replies into callbacks. The message box
 * and app launcher call the plugin on Android only, while the device information getters call it
 * on every platform. Message box replies enter through OnNativeReply, are split at underscores and
 * checked as numbers, and only then reach the stored callbacks. The tracking helper makes no
 * plugin call: it answers from a stored callback.
 */
#include "platform/native/small_facades.hpp"

#include <charconv>
#include <optional>

#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"

namespace pallamore {

namespace {

bool OnAndroid() {
    return engine::CurrentPlatform() == engine::Platform::Android;
}

// An empty string stays a present text; it does not become the null string that std::nullopt
// stands for.
NativeArg Text(const std::string& text) {
    return NativeText(text);
}

// Empty parts are kept, so positions stay fixed: "7_1_" gives "7", "1" and "", and an empty text
// gives one empty part.
std::vector<std::string> SplitAtUnderscores(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('_', start);
        // With no further underscore, npos as the length takes the rest of the text.
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::optional<std::int32_t> DecimalInt(const std::string& text) {
    std::int32_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') {
        ++begin;  // a leading plus sign is a decimal integer too
    }
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be one number: "12a" stops before the end, "2147483648" is out of range,
    // and an empty text or a lone "+" has no digits.
    if (ec != std::errc() || ptr != end || begin == end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// ---- Message box
// ---------------------------------------------------------------------------------

void KobalGameMsgBox::OnCreate() {
    if (OnAndroid()) {
        // Gives the plugin this object's name, the key by which DeliverNativeReply finds the
        // receiver.
        CallNativeInstance(native_class::kMsgBox, "setEngineListener", {Text(ObjectName())});
    }
}

void KobalGameMsgBox::Show(std::int32_t tag, const std::string& title, const std::string& msg,
                           const std::vector<std::string>& args) {
    if (!OnAndroid()) {
        return;
    }
    // The count goes along as a 32-bit integer; the cast is needed because a std::size_t fits no
    // NativeArg kind without narrowing.
    CallNativeInstance(native_class::kMsgBox, "show",
                       {tag, Text(title), Text(msg), args, static_cast<std::int32_t>(args.size())});
}

void KobalGameMsgBox::OnMsgBoxResult(const std::string& text) {
    engine::LogInfo("OnMsgBoxResult." + text);
    const std::vector<std::string> parts = SplitAtUnderscores(text);
    // The size is tested before indexing, so "3" is malformed rather than read past the end. "3_1"
    // calls mOnClosed(3, 1).
    const auto tag = parts.size() >= 2 ? DecimalInt(parts[0]) : std::nullopt;
    const auto index = parts.size() >= 2 ? DecimalInt(parts[1]) : std::nullopt;
    if (!tag || !index) {
        engine::LogError("OnMsgBoxResult: malformed reply (expected tag_index); ignored");
        return;
    }
    if (mOnClosed) {
        mOnClosed(*tag, *index);
    }
}

void KobalGameMsgBox::OnMsgInputBoxResult(const std::string& text) {
    // The typed text may be a player's nickname: only its length goes to the log.
    engine::LogInfo("OnMsgInputBoxResult: reply of " + std::to_string(text.size()) + " characters");
    const std::vector<std::string> parts = SplitAtUnderscores(text);
    // Three parts are required, but the input may be empty: "3_0_" passes "", "3_0" is rejected,
    // and "3_0_a_b" passes only "a".
    const auto tag = parts.size() >= 3 ? DecimalInt(parts[0]) : std::nullopt;
    const auto index = parts.size() >= 3 ? DecimalInt(parts[1]) : std::nullopt;
    if (!tag || !index) {
        engine::LogError(
            "OnMsgInputBoxResult: malformed reply (expected tag_index_input); ignored");
        return;
    }
    if (mOnInputClosed) {
        mOnInputClosed(*tag, *index, parts[2]);
    }
}

bool KobalGameMsgBox::OnNativeReply(std::string_view method, const NativeText& argument) {
    if (method == "OnMsgBoxResult") {
        // A reply without an argument becomes an empty text, which the handler logs as malformed.
        // It still counts as accepted, so the search for a receiver ends here.
        OnMsgBoxResult(argument.value_or(""));
        return true;
    }
    if (method == "OnMsgInputBoxResult") {
        OnMsgInputBoxResult(argument.value_or(""));
        return true;
    }
    return false;
}

// ---- App launch
// ----------------------------------------------------------------------------------

void KobalGameAppLaunch::OnCreate() {
    if (OnAndroid()) {
        CallNativeInstance(native_class::kAppLaunch, "setEngineListener", {Text(ObjectName())});
    }
}

bool KobalGameAppLaunch::IsInstalled(const AppLaunchInfo& info) {
    if (!OnAndroid()) {
        return false;
    }
    // On Android a missing bridge or a non-boolean answer throws instead of reading as "not
    // installed".
    return NativeResultBool(CallNativeInstance(native_class::kAppLaunch, "isInstalled",
                                               {Text(info.pkgName), Text(info.urlScheme)}),
                            "isInstalled");
}

void KobalGameAppLaunch::InstallApp(const AppLaunchInfo& info) {
    if (!OnAndroid()) {
        return;
    }
    CallNativeInstance(
        native_class::kAppLaunch, "installApp",
        {Text(info.market), Text(info.appId), Text(info.utmMedium), Text(info.utmCampaign)});
}

bool KobalGameAppLaunch::OnNativeReply(std::string_view /*method*/,
                                       const NativeText& /*argument*/) {
    return false;  // the app launcher has no replies
}

// ---- Device information
// --------------------------------------------------------------------------

std::string KobalGameUtils::GetDeviceModelName() {
    // There is no platform test here or in the three getters below; without a bridge the call
    // throws before any answer exists.
    return NativeResultText(CallNativeInstance(native_class::kUtils, "getDeviceModelName"),
                            "getDeviceModelName");
}

std::string KobalGameUtils::GetOSVersion() {
    return NativeResultText(CallNativeInstance(native_class::kUtils, "getOSVersion"),
                            "getOSVersion");
}

std::string KobalGameUtils::GetLanguageCode() {
    return NativeResultText(CallNativeInstance(native_class::kUtils, "getLanguageCode"),
                            "getLanguageCode");
}

std::string KobalGameUtils::GetCountryCode() {
    return NativeResultText(CallNativeInstance(native_class::kUtils, "getCountryCode"),
                            "getCountryCode");
}

// ---- Tracking authorisation
// ----------------------------------------------------------------------

void IosAdHelper::ShowTrackingPopup(Callback callback) {
    s_CurrentCallback = std::move(callback);
    if (s_CurrentCallback) {
        // Runs a copy, because the callback may itself call ShowTrackingPopup and replace the
        // stored function while it is running. The stored one remains for
        // ShowTrackingPopupCallback.
        auto current = s_CurrentCallback;
        current(TrackingAuthStatus::NotSupported);
    }
}

void IosAdHelper::ShowTrackingPopupCallback(std::int32_t value) {
    // 0 to 4 are the TrackingAuthStatus values; the check keeps the cast below from producing a
    // status without a name.
    if (value < 0 || value > 4) {
        engine::LogError("IosAdHelper.ShowTrackingPopupCallback: unknown status " +
                         std::to_string(value) + "; ignored");
        return;
    }
    if (s_CurrentCallback) {
        auto current = s_CurrentCallback;
        current(static_cast<TrackingAuthStatus>(value));
    }
}

}  // namespace pallamore
