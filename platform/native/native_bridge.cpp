/*
 * Keeps one installed native bridge for the whole process and sends plugin calls through it. A
 * call copies the shared pointer under the mutex and runs after the lock is released, so code
 * inside a call may use CurrentNativeBridge again. Callers that expect an answer pass it to a
 * typed view, and a missing bridge or an answer of another kind ends in NativeCallError.
 */
#include "platform/native/native_bridge.hpp"

#include <mutex>

namespace pallamore {

namespace {
std::mutex gBridgeMutex;
std::shared_ptr<NativeBridge> gBridge;

std::shared_ptr<NativeBridge> RequireBridge(std::string_view className, std::string_view method) {
    // This copy keeps the bridge alive until the call returns, even if SetNativeBridge swaps it
    // meanwhile.
    std::shared_ptr<NativeBridge> bridge = CurrentNativeBridge();
    if (!bridge) {
        throw NativeCallError("native plugin not available for " + std::string(className) + "." +
                              std::string(method));
    }
    return bridge;
}
}  // namespace

std::shared_ptr<NativeBridge> CurrentNativeBridge() {
    std::lock_guard lock(gBridgeMutex);
    return gBridge;
}

void SetNativeBridge(std::shared_ptr<NativeBridge> bridge) {
    // A null bridge uninstalls the current one; later calls then throw from RequireBridge.
    std::lock_guard lock(gBridgeMutex);
    gBridge = std::move(bridge);
}

NativeResult CallNativeInstance(std::string_view className, std::string_view method,
                                std::vector<NativeArg> args) {
    return RequireBridge(className, method)->CallInstance(className, method, std::move(args));
}

NativeResult CallNativeStatic(std::string_view className, std::string_view method,
                              std::vector<NativeArg> args) {
    return RequireBridge(className, method)->CallStatic(className, method, std::move(args));
}

std::string NativeResultText(const NativeResult& result, std::string_view method) {
    // The kind must match exactly: a void answer (std::monostate) throws here too.
    if (const auto* text = std::get_if<std::string>(&result)) {
        return *text;
    }
    throw NativeCallError("native call " + std::string(method) + " did not answer a text");
}

bool NativeResultBool(const NativeResult& result, std::string_view method) {
    if (const auto* value = std::get_if<bool>(&result)) {
        return *value;
    }
    throw NativeCallError("native call " + std::string(method) + " did not answer a boolean");
}

std::int64_t NativeResultLong(const NativeResult& result, std::string_view method) {
    if (const auto* value = std::get_if<std::int64_t>(&result)) {
        return *value;
    }
    throw NativeCallError("native call " + std::string(method) +
                          " did not answer a 64-bit integer");
}

}  // namespace pallamore
