#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/support/kobal_singleton.hpp"

namespace pallamore {

class KobalWebClient;

// A text that may be null (the analytics calls accept null and drop it).
using WebLogText = std::optional<std::string>;
// A string-to-value map of event pairs in insertion order.
using WebLogMap = std::vector<std::pair<WebLogText, WebLogText>>;

// The analytics web log: fire-and-forget events, each an id with text pairs, and the "tts" event
// with the seconds played since the last pause or resume. On the phones the events go to the
// native plugin's web log; on the desktop each event is one JSON line in the analytics file of the
// data folder (see web_log_sink.hpp). It also hands out the installation's device id, the save
// password, which is never logged.
class KobalGameWebLog : public KobalSingleton<KobalGameWebLog> {
  public:
    static constexpr const char* kTypeName = "KobalGameLib.KobalGameWebLog";

    // The map form: common pairs (from the attach hook) first, then `map`; `map` == nullptr sends
    // the event without any pairs, not even the common ones. A pair with a null key or a null
    // value is dropped with a diagnostic; the event is still sent. A null id sends nothing.
    static void Log(const WebLogText& eventId, const WebLogMap* map);
    // The list form: key, value, key, value...; an odd last item is dropped; a key given twice
    // keeps its last value at the place of its first insertion.
    static void Log(const WebLogText& eventId, const std::vector<WebLogText>& list);
    // An event with only the common pairs.
    static void Log(const WebLogText& eventId);

    // The installation's device id (desktop: created once and kept in the data folder; phones:
    // the plugin's getDeviceID). The same text on every call and every run.
    static std::string GetDeviceID();

    // The hook that fills common pairs into every event.
    static void FuncToAttachLog(std::function<void(WebLogMap&)> hook);

    // The envelope of an off-device log line. "id" is left empty: the device id is the save
    // password and never leaves the device in analytics.
    static nlohmann::ordered_json MakeLogDict(const nlohmann::ordered_json& evt);

    // Seconds rounded to the nearest whole number, halves to the even neighbour (2.5 -> 2,
    // 3.5 -> 4), clamped to the 32-bit range.
    static std::int32_t RoundHalfToEven(float seconds);

    // On pause: sends "tts" with "stime" = the rounded seconds of game clock since the last pause
    // or resume (only when above 0); in both cases restarts the stretch.
    void TTS(bool pause);

    // The web-log endpoint ("http://<host>/q.php"); nothing sends to it.
    static std::string LogUrl();
    // Start of the current play stretch in seconds of game clock.
    static float LastTime() { return mLastTime; }

    void OnCreate() override;
    void OnPause(bool paused) override;

  private:
    static void Send(const std::string& eventId, const WebLogMap& pairs);

    static inline engine::Handle<KobalWebClient> mConn;  // the attached client; not read
    static inline float mLastTime = 0.0f;
    static inline std::function<void(WebLogMap&)> mActAttachLog;
    static inline std::int32_t mTimeZoneSeconds = -1;
};

}  // namespace pallamore
