#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pallamore {

// One argument of a native plugin call, in the plugin's call forms: text (std::nullopt text is a
// null string), 32-bit integer (boxed Integer), boolean (Boolean), 64-bit integer (Long) and text
// list (String[]).
using NativeText = std::optional<std::string>;
using NativeArg =
    std::variant<NativeText, std::int32_t, bool, std::int64_t, std::vector<std::string>>;

// The plugin's answer: nothing (void), text, boolean or 64-bit integer.
using NativeResult = std::variant<std::monostate, std::string, bool, std::int64_t>;

// Raised when a native call fails (the plugin raised an error, or no plugin is present on a path
// that needs one). It propagates to the facade's caller.
class NativeCallError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The narrow bridge to the maker's native plugin library on the phone. Instance methods are called
// on the bridge class's shared instance (fetched again for every call); static methods on the
// class. Replies come back later through DeliverNativeReply on the main thread.
class NativeBridge {
  public:
    virtual ~NativeBridge() = default;
    virtual NativeResult CallInstance(std::string_view className, std::string_view method,
                                      std::vector<NativeArg> args) = 0;
    virtual NativeResult CallStatic(std::string_view className, std::string_view method,
                                    std::vector<NativeArg> args) = 0;
};

// The installed bridge; none in a desktop build (tests install a recording double).
std::shared_ptr<NativeBridge> CurrentNativeBridge();
void SetNativeBridge(std::shared_ptr<NativeBridge> bridge);

// Calls through the installed bridge; NativeCallError when there is none.
NativeResult CallNativeInstance(std::string_view className, std::string_view method,
                                std::vector<NativeArg> args = {});
NativeResult CallNativeStatic(std::string_view className, std::string_view method,
                              std::vector<NativeArg> args = {});

// Typed views of a result; a result of another kind raises NativeCallError naming the method.
std::string NativeResultText(const NativeResult& result, std::string_view method);
bool NativeResultBool(const NativeResult& result, std::string_view method);
std::int64_t NativeResultLong(const NativeResult& result, std::string_view method);

// The bridge class names of the plugin.
namespace native_class {
inline constexpr std::string_view kAppLaunch = "KobalGameAppLaunch";
inline constexpr std::string_view kServiceApi = "KobalGameIServiceAPI";
inline constexpr std::string_view kMsgBox = "KobalGameMsgBox";
inline constexpr std::string_view kPatcher = "KobalGamePatcher";
inline constexpr std::string_view kPermissions = "KobalGamePermissions";
inline constexpr std::string_view kUtils = "KobalGameUtils";
inline constexpr std::string_view kInitializer = "KobalGameInitializer";
inline constexpr std::string_view kLocalPush = "VyGameLocalPush";
inline constexpr std::string_view kPush = "VyGamePush";
inline constexpr std::string_view kWebLog = "VyGameWebLog";
inline constexpr std::string_view kContentProxy = "VyGameContentProxy";
}  // namespace native_class

// A component that accepts plugin replies. The reply names one of its public reply methods and
// carries one text or none. Returns false when the component has no such reply method.
class NativeReplyReceiver {
  public:
    virtual ~NativeReplyReceiver() = default;
    virtual bool OnNativeReply(std::string_view method, const NativeText& argument) = 0;
};

}  // namespace pallamore
