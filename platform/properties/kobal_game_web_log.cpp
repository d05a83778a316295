/*
 * Combines an event id with its key-value pairs and delivers them to the native plugin or, on
 * desktop, to the current sink. The list and id-only forms of Log build a map and call the map
 * form, which runs the attach hook and passes on to Send, where nulls are dropped and repeated
 * keys merged. The hook, the start of the play stretch and the cached zone offset are static, so
 * logging an event needs no instance. OnCreate starts the stretch, and OnPause drives TTS, which
 * reports through the list form.
 */
#include "platform/properties/kobal_game_web_log.hpp"

#include <sys/utsname.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "engine/scene/time.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"
#include "platform/native/device_id.hpp"
#include "platform/native/native_bridge.hpp"
#include "platform/network/kobal_game_patcher.hpp"
#include "platform/network/kobal_web_client.hpp"
#include "platform/properties/platform_settings.hpp"
#include "platform/properties/web_log_sink.hpp"

namespace pallamore {

namespace {

bool UsesPlugin() {
    return engine::CurrentPlatform() != engine::Platform::Desktop;
}

float GameClockNow() {
    return engine::Time::GameTime();
}

// Adds a pair keeping the first position of a key and its last value.
void Put(std::vector<std::pair<std::string, std::string>>& pairs, const std::string& key,
         const std::string& value) {
    for (auto& pair : pairs) {
        if (pair.first == key) {
            pair.second = value;
            return;
        }
    }
    pairs.emplace_back(key, value);
}

}  // namespace

void KobalGameWebLog::Log(const WebLogText& eventId, const WebLogMap* map) {
    if (!eventId) {
        return;
    }
    WebLogMap common;
    if (mActAttachLog) {
        mActAttachLog(common);
    }
    WebLogMap pairs;
    if (map != nullptr) {
        // Common pairs go in first so that the event's own pairs win in Send: common lang=en with
        // lang=ko in `map` gives lang=ko at the common pair's position. A null value in `map` is
        // dropped before merging, so the common value stands.
        pairs = common;
        pairs.insert(pairs.end(), map->begin(), map->end());
    }
    Send(*eventId, pairs);
}

void KobalGameWebLog::Log(const WebLogText& eventId, const std::vector<WebLogText>& list) {
    if (!eventId) {
        return;
    }
    WebLogMap map;
    // Comparing i + 1 with the size also keeps an empty list from underflowing, as size() - 1
    // would. The list a, 1, b, 2, a, 3 becomes a=3, b=2.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
        // A repeated key keeps its last value at the place of its first insertion.
        bool replaced = false;
        if (list[i]) {
            for (auto& pair : map) {
                if (pair.first && *pair.first == *list[i]) {
                    pair.second = list[i + 1];
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            map.emplace_back(list[i], list[i + 1]);
        }
    }
    Log(eventId, &map);
}

void KobalGameWebLog::Log(const WebLogText& eventId) {
    if (!eventId) {
        return;
    }
    // An empty map, not nullptr, because nullptr would leave out the common pairs too.
    const WebLogMap empty;
    Log(eventId, &empty);
}

void KobalGameWebLog::Send(const std::string& eventId, const WebLogMap& pairs) {
    WebLogEvent event;
    event.eventId = eventId;
    for (const auto& [key, value] : pairs) {
        if (!key || !value) {
            // A caller error: the pair is dropped, the event still goes out. The value is not
            // named, it might carry something private.
            engine::LogWarning("KobalGameWebLog.Log(" + eventId + "): dropped a pair with a null " +
                               (key ? "value for key \"" + *key + "\"" : std::string("key")));
            continue;
        }
        Put(event.pairs, *key, *value);
    }
    if (UsesPlugin()) {
        // The arguments go over one pair at a time and sendLog carries only the id, so it has to
        // come last.
        for (const auto& [key, value] : event.pairs) {
            CallNativeStatic(native_class::kWebLog, "addLogArgs",
                             {NativeText(key), NativeText(value)});
        }
        CallNativeStatic(native_class::kWebLog, "sendLog", {NativeText(eventId)});
        return;
    }
    CurrentWebLogSink().Write(event);
}

std::string KobalGameWebLog::GetDeviceID() {
    if (UsesPlugin()) {
        return NativeResultText(CallNativeStatic(native_class::kWebLog, "getDeviceID"),
                                "getDeviceID");
    }
    return InstallationDeviceId();
}

void KobalGameWebLog::FuncToAttachLog(std::function<void(WebLogMap&)> hook) {
    mActAttachLog = std::move(hook);
}

std::int32_t KobalGameWebLog::RoundHalfToEven(float seconds) {
    // NaN must leave here: the comparisons below would all be false for it, and converting NaN to
    // an integer is undefined.
    if (std::isnan(seconds)) {
        return 0;
    }
    double floor = std::floor(static_cast<double>(seconds));
    const double fraction = static_cast<double>(seconds) - floor;
    double rounded = floor;
    // One rule serves both signs because floor rounds down: -2.5 has the odd floor -3 and fraction
    // 0.5, so it gives -2, while -1.5 has the even floor -2 and stays there.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        rounded = floor + 1.0;
    }
    // The clamp precedes the cast because converting an out-of-range double is undefined; infinity
    // also ends up at a limit here.
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

void KobalGameWebLog::TTS(bool pause) {
    const float now = GameClockNow();
    if (pause) {
        const float d = now - mLastTime;
        const std::int32_t s = RoundHalfToEven(d);
        // A stretch of 0.5 seconds or less rounds to 0 and sends nothing; 62.6 seconds gives stime
        // 63.
        if (s > 0) {
            Log(std::string("tts"),
                std::vector<WebLogText>{std::string("stime"), std::to_string(s)});
        }
    }
    // Restarting on resume as well keeps the time spent paused out of the next stretch.
    mLastTime = now;
}

void KobalGameWebLog::OnCreate() {
    // A new client even when the object already carries one.
    mConn = &Owner().AddComponent<KobalWebClient>();
    mLastTime = GameClockNow();
}

void KobalGameWebLog::OnPause(bool paused) {
    TTS(paused);
}

std::string KobalGameWebLog::LogUrl() {
    return "http://" + PlatformSettings::Get().webLogHost + "/q.php";
}

nlohmann::ordered_json KobalGameWebLog::MakeLogDict(const nlohmann::ordered_json& evt) {
    // -1 marks the offset as not read yet. It is then kept for the life of the process, in seconds
    // east of UTC, so UTC+9 gives 32400.
    if (mTimeZoneSeconds == -1) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        mTimeZoneSeconds = static_cast<std::int32_t>(local.tm_gmtoff);
    }
    std::string os = "Linux";
    utsname name{};
    if (uname(&name) == 0) {
        os = std::string(name.sysname) + " " + name.release;
    }
    nlohmann::ordered_json dict = nlohmann::ordered_json::object();
    dict["time"] = engine::DefaultClock().Now().ToText();
    dict["id"] = "";
    dict["cms_id"] = KobalGamePatcher::CmsId();
    dict["app_id"] = KobalGamePatcher::AppId();
    dict["time_zone"] = std::to_string(mTimeZoneSeconds);
    dict["lang"] = "en";
    dict["os"] = os;
    dict["os_ver"] = "pallamore-engine 0.1";
    dict["device"] = "editor";
    dict["app_ver"] = "1";
    dict["country"] = "kr";
    dict["variant"] = "";
    dict["log"] = nlohmann::ordered_json::array({evt});
    return dict;
}

}  // namespace pallamore
