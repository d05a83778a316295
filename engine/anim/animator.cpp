/*
 * Plays named states on a timeline where 1.0 is one full run, and calls methods on the owner's
 * components as event times and run ends are passed. States come from JSON or AddState; Play
 * selects one, and OnUpdate feeds frame time to Advance, which moves mTime and sends events
 * through Deliver. Handlers may call back into the animator, so Advance compares mPlaySerial and
 * looks states up again by name after a delivery.
 */
#include "engine/anim/animator.hpp"

#include <cmath>

#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"

namespace engine {

namespace {

bool ParseState(const nlohmann::json& j, AnimationState& state, std::string& error) {
    // The key is checked first because operator[] on a const json object must not be used with a
    // missing key.
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
        error = "a state needs a \"name\"";
        return false;
    }
    state.name = j["name"].get<std::string>();
    if (j.contains("length")) {
        // Read as a number once (the optimiser cannot tell a found iterator from the end one).
        const nlohmann::json& field = j.at("length");
        // A value that is not a number becomes -1, so the one range check below rejects both
        // cases.
        const double length = field.is_number() ? field.get<double>() : -1.0;
        if (length < 0.0) {
            error = "state \"" + state.name + "\": \"length\" must be a number >= 0";
            return false;
        }
        state.length = static_cast<float>(length);
    }
    state.loop = j.value("loop", false);
    state.onEnd = j.value("onEnd", std::string());
    state.next = j.value("next", std::string());
    if (const auto it = j.find("events"); it != j.end()) {
        if (!it->is_array()) {
            error = "state \"" + state.name + "\": \"events\" must be a list";
            return false;
        }
        for (const auto& e : *it) {
            if (!e.is_object() || !e.contains("time") || !e["time"].is_number() ||
                !e.contains("method") || !e["method"].is_string()) {
                error = "state \"" + state.name + "\": an event needs \"time\" and \"method\"";
                return false;
            }
            // Events keep their order from the file, and Advance delivers them in that order
            // within a run.
            state.events.push_back({e["time"].get<float>(), e["method"].get<std::string>()});
        }
    }
    return true;
}

}  // namespace

void Animator::Describe(TypeBuilder<Animator>& type) {
    type.Field("defaultState", &Animator::mDefaultState)
        .Field("speed", &Animator::mSpeed)
        .Field("ignoreTimeScale", &Animator::mIgnoreTimeScale)
        .CustomField(
            "states", FieldKind::Custom,
            [](Animator& a, const nlohmann::json& value, const FieldContext&, std::string& error) {
                if (!value.is_array()) {
                    error = "expected a list of states";
                    return false;
                }
                // Parsing fills a local list that replaces mStates only at the end, so one bad
                // item leaves the previous states untouched.
                std::vector<AnimationState> states;
                for (const auto& item : value) {
                    AnimationState state;
                    if (!ParseState(item, state, error)) {
                        return false;
                    }
                    states.push_back(std::move(state));
                }
                a.mStates = std::move(states);
                return true;
            })
        .Method("Stop", &Animator::Stop);
}

// Replaces a state of the same name in place, so adding a name twice leaves one entry, holding the
// later data.
void Animator::AddState(AnimationState state) {
    for (auto& existing : mStates) {
        if (existing.name == state.name) {
            existing = std::move(state);
            return;
        }
    }
    mStates.push_back(std::move(state));
}

// The result points into mStates, so it is good only until that list changes. With duplicate names
// the first one wins.
const AnimationState* Animator::FindState(std::string_view name) const {
    for (const auto& state : mStates) {
        if (state.name == name) {
            return &state;
        }
    }
    return nullptr;
}

// An unknown name leaves the current playback as it was. normalizedTime is a fraction of the
// length: 0.5 in a 2 second state starts 1 second in.
bool Animator::Play(std::string_view name, float normalizedTime) {
    if (FindState(name) == nullptr) {
        LogWarning("animator on \"" + Owner().Path() + "\" has no state \"" + std::string(name) +
                   "\"");
        return false;
    }
    mCurrent = std::string(name);
    // Counts up even when the same state is replayed, which comparing names could not reveal to
    // Advance.
    ++mPlaySerial;
    mTime = std::max(0.0f, normalizedTime);
    mPlaying = true;
    return true;
}

// Keeps mCurrent, mTime and the serial, so Advance has to test mPlaying as well to notice a stop.
void Animator::Stop() {
    mPlaying = false;
}

void Animator::OnStart() {
    // A Play call made before the start takes priority over the default state.
    if (!mPlaying && !mDefaultState.empty()) {
        Play(mDefaultState);
    }
}

void Animator::OnUpdate() {
    Advance(mIgnoreTimeScale ? Time::UnscaledDeltaTime() : Time::DeltaTime());
}

void Animator::Deliver(const std::string& method) {
    if (method.empty()) {
        return;
    }
    // Receivers are collected before the first call, because a handler may add or remove
    // components. The handle and Enabled() are checked just before each call, so a receiver that
    // is gone or disabled by then is skipped.
    std::vector<Handle<Component>> receivers;
    for (std::size_t i = 0; i < Owner().ComponentCount(); ++i) {
        Component* component = Owner().ComponentAt(i);
        if (component->Type().FindMethod(method) != nullptr) {
            receivers.emplace_back(component);
        }
    }
    for (const auto& handle : receivers) {
        if (Component* component = handle.Get(); component != nullptr && component->Enabled()) {
            component->CallMethod(method, &Owner());
        }
    }
}

void Animator::Advance(float seconds) {
    if (!mPlaying || seconds <= 0.0f || mSpeed <= 0.0f) {
        return;
    }
    // Events may switch the state: each step works on the state it started with and stops
    // when a handler played another one.
    const std::string stateName = mCurrent;
    const std::uint64_t serial = mPlaySerial;
    const AnimationState* state = FindState(stateName);
    if (state == nullptr) {
        mPlaying = false;
        return;
    }
    const float from = mTime;
    // A state without length finishes in a single step.
    const float step = state->length > 0.0f ? seconds * mSpeed / state->length : 1.0f;
    float to = from + step;
    if (!state->loop) {
        // Time past the end is dropped, not passed on to the next state: from 0.9 with a step of
        // 0.5 gives 1.0, not 1.4.
        to = std::min(to, 1.0f);
    }
    // Stored before any delivery, so a start time set by a handler's Play is not overwritten.
    mTime = to;
    // Events and run ends crossed in (from, to], in time order.
    const long long firstRun = static_cast<long long>(std::floor(from));
    const long long lastRun = static_cast<long long>(std::floor(to));
    // Example for a looping state: from 0.9 to 1.15 visits runs 0 and 1, so an event at 0.95
    // fires, then the run end at 1.0, then an event at 0.1 (1.1 on the timeline).
    for (long long run = firstRun; run <= lastRun; ++run) {
        const auto base = static_cast<float>(run);
        for (const auto& event : state->events) {
            const float at = base + event.time;
            if (at > from && at <= to) {
                Deliver(event.method);
                if (mPlaySerial != serial || !mPlaying) {
                    return;
                }
                state = FindState(stateName);
            }
        }
        const float end = base + 1.0f;
        if (end > from && end <= to) {
            // Copied before Deliver, as the handler may change the list that state points into.
            const std::string onEnd = state->onEnd;
            const std::string next = state->next;
            const bool loop = state->loop;
            if (!loop) {
                // Cleared before onEnd goes out, so the handler already finds a state without a
                // successor stopped.
                mPlaying = next.empty() ? false : mPlaying;
            }
            Deliver(onEnd);
            if (mPlaySerial != serial) {
                return;  // a handler played a state
            }
            if (!loop) {
                if (!next.empty() && FindState(next) != nullptr) {
                    Play(next);
                }
                return;
            }
            state = FindState(stateName);
            if (state == nullptr) {
                return;
            }
        }
    }
}

}  // namespace engine
