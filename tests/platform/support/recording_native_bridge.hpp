#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native/native_bridge.hpp"
#include "platform/native/native_reply.hpp"

namespace pallamore::test {

// A recording stand-in for the native plugin: every call is recorded with its call form and
// arguments; answers are scripted per method (default: nothing). Reply() sends an engine message
// to a scene object by name, as the plugin does (delivered on the main thread between frames).
class RecordingNativeBridge final : public NativeBridge {
  public:
    enum class Form { Instance, Static };
    struct Call {
        Form form;
        std::string className;
        std::string method;
        std::vector<NativeArg> args;
    };

    NativeResult CallInstance(std::string_view className, std::string_view method,
                              std::vector<NativeArg> args) override {
        return Record(Form::Instance, className, method, std::move(args));
    }
    NativeResult CallStatic(std::string_view className, std::string_view method,
                            std::vector<NativeArg> args) override {
        return Record(Form::Static, className, method, std::move(args));
    }

    // The answer of `method` from now on.
    void Answer(const std::string& method, NativeResult result) {
        std::lock_guard lock(mMutex);
        mAnswers[method] = std::move(result);
    }
    // The answer of `method` from now on, computed from each call's arguments (in place of a
    // fixed answer). Runs on the calling thread, outside the bridge's lock.
    using Handler = std::function<NativeResult(const std::vector<NativeArg>& args)>;
    void Handle(const std::string& method, Handler handler) {
        std::lock_guard lock(mMutex);
        mHandlers[method] = std::move(handler);
    }
    // Makes `method` raise NativeCallError.
    void Fail(const std::string& method) {
        std::lock_guard lock(mMutex);
        mFailing[method] = true;
    }

    std::vector<Call> Calls() const {
        std::lock_guard lock(mMutex);
        return mCalls;
    }
    std::vector<Call> CallsOf(std::string_view method) const {
        std::lock_guard lock(mMutex);
        std::vector<Call> out;
        for (const auto& call : mCalls) {
            if (call.method == method) {
                out.push_back(call);
            }
        }
        return out;
    }
    void Clear() {
        std::lock_guard lock(mMutex);
        mCalls.clear();
    }

    // The plugin's reply to the object named `objectName`.
    static void Reply(std::string objectName, std::string method, NativeText argument = {}) {
        DeliverNativeReply(std::move(objectName), std::move(method), std::move(argument));
    }

  private:
    NativeResult Record(Form form, std::string_view className, std::string_view method,
                        std::vector<NativeArg> args) {
        Handler handler;
        {
            std::lock_guard lock(mMutex);
            mCalls.push_back({form, std::string(className), std::string(method), args});
            if (auto it = mFailing.find(std::string(method)); it != mFailing.end()) {
                throw NativeCallError("plugin error in " + std::string(method));
            }
            if (auto found = mHandlers.find(std::string(method)); found != mHandlers.end()) {
                handler = found->second;
            } else {
                auto it = mAnswers.find(std::string(method));
                return it == mAnswers.end() ? NativeResult{} : it->second;
            }
        }
        return handler(args);
    }

    mutable std::mutex mMutex;
    std::vector<Call> mCalls;
    std::map<std::string, NativeResult> mAnswers;
    std::map<std::string, Handler> mHandlers;
    std::map<std::string, bool> mFailing;
};

// Argument builders for comparing recorded calls.
inline NativeArg TextArg(const char* text) {
    return NativeText(std::string(text));
}
inline NativeArg NullArg() {
    return NativeText();
}

}  // namespace pallamore::test
