/*
 * Animates the position, scale and tint of scene objects. The Tween functions build an entry and
 * hand it to the object's TweenRunner, where it replaces a running entry of the same kind; nothing
 * changes on the object until the runner's next OnUpdate. There an entry waits out its delay, gets
 * its start values from Begin, then advances its elapsed time and writes the result through Apply.
 * A finished entry is removed before its completion calls run, so those may start or stop tweens
 * themselves.
 */
#include "engine/tween/tween.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/world.hpp"
#include "engine/tween/tint_target.hpp"

namespace engine {

namespace {

// Starts at 1 because 0 is what ColorTo and AlphaTo return for no tween. The counter is shared by
// all runners, so an id from one object does not match an entry of another.
TweenId gNextId = 1;

TweenRunner& RunnerOf(GameObject& object) {
    if (TweenRunner* runner = object.GetComponent<TweenRunner>()) {
        return *runner;
    }
    return object.AddComponent<TweenRunner>();
}

// Takes the first component, in component order, that also implements TintTarget; null when there
// is none.
TintTarget* TintOf(GameObject& object) {
    for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
        if (auto* tint = dynamic_cast<TintTarget*>(object.ComponentAt(i))) {
            return tint;
        }
    }
    return nullptr;
}

Vec3 CurrentPosition(const GameObject& object, TweenSpace space) {
    return space == TweenSpace::World ? object.Position() : object.LocalPosition();
}

// Starts `entry` on the object's runner, replacing a running tween of the same kind.
TweenId Start(GameObject& object, TweenRunner::Entry entry, const TweenOptions& options) {
    TweenRunner& runner = RunnerOf(object);
    // Must come before Add, which would otherwise leave two entries writing the same property each
    // frame, and StopKind would then remove the new one too. The replaced tween gets no completion
    // call.
    runner.StopKind(entry.kind);
    entry.options = options;
    return runner.Add(std::move(entry));
}

TweenId AddMove(GameObject& object, Vec3 value, bool relative, const TweenOptions& options) {
    TweenRunner::Entry entry;
    entry.kind = TweenRunner::Kind::Move;
    entry.relative = relative;
    entry.to = value;
    return Start(object, std::move(entry), options);
}

}  // namespace

TweenId Tween::MoveTo(GameObject& object, Vec3 target, const TweenOptions& options) {
    return AddMove(object, target, false, options);
}

TweenId Tween::MoveBy(GameObject& object, Vec3 delta, const TweenOptions& options) {
    return AddMove(object, delta, true, options);
}

TweenId Tween::ScaleTo(GameObject& object, Vec3 target, const TweenOptions& options) {
    TweenRunner::Entry entry;
    entry.kind = TweenRunner::Kind::Scale;
    entry.to = target;
    return Start(object, std::move(entry), options);
}

TweenId Tween::ColorTo(GameObject& object, Color target, const TweenOptions& options) {
    // Checked before Start, so an object without a tint target does not gain a runner for nothing.
    if (TintOf(object) == nullptr) {
        return 0;
    }
    TweenRunner::Entry entry;
    entry.kind = TweenRunner::Kind::Color;
    entry.toColor = target;
    return Start(object, std::move(entry), options);
}

TweenId Tween::AlphaTo(GameObject& object, float alpha, const TweenOptions& options) {
    if (TintOf(object) == nullptr) {
        return 0;
    }
    TweenRunner::Entry entry;
    // Alpha tweens share the Color kind, as both write the whole tint; an AlphaTo therefore
    // replaces a running ColorTo and the other way round.
    entry.kind = TweenRunner::Kind::Color;
    entry.alphaOnly = true;
    entry.alphaTarget = std::clamp(alpha, 0.0f, 1.0f);
    return Start(object, std::move(entry), options);
}

void Tween::Stop(GameObject& object, TweenId id) {
    if (TweenRunner* runner = object.GetComponent<TweenRunner>()) {
        runner->Stop(id);
    }
}

void Tween::StopAll(GameObject& object) {
    if (TweenRunner* runner = object.GetComponent<TweenRunner>()) {
        runner->StopAll();
    }
}

// A tween counts from the moment it is added, so this is already true while its delay runs.
bool Tween::IsTweening(const GameObject& object) {
    return Count(object) > 0;
}

std::size_t Tween::Count(const GameObject& object) {
    const TweenRunner* runner = object.GetComponent<TweenRunner>();
    return runner != nullptr ? runner->Count() : 0;
}

TweenId TweenRunner::Add(Entry entry) {
    entry.id = gNextId++;
    mEntries.push_back(std::move(entry));
    return mEntries.back().id;
}

void TweenRunner::Stop(TweenId id) {
    std::erase_if(mEntries, [id](const Entry& e) { return e.id == id; });
}

void TweenRunner::StopAll() {
    mEntries.clear();
}

void TweenRunner::StopKind(Kind kind) {
    std::erase_if(mEntries, [kind](const Entry& e) { return e.kind == kind; });
}

// Runs once per tween, on the first step after the delay, so the start values are those the object
// has then and not those at the time of the call.
void TweenRunner::Begin(Entry& entry) {
    entry.started = true;
    GameObject& object = Owner();
    float distance = 0.0f;
    switch (entry.kind) {
        case Kind::Move:
            entry.from = CurrentPosition(object, entry.options.space);
            if (entry.relative) {
                // Turns the delta into an absolute target: from x = 2 with a delta of 3, `to`
                // becomes 5. Begin is not called again for later runs, so a restarting MoveBy
                // jumps back to 2 instead of moving on from 5.
                entry.to = entry.from + entry.to;
                entry.relative = false;
            }
            distance = (entry.to - entry.from).Length();
            break;
        case Kind::Scale:
            entry.from = object.LocalScale();
            distance = (entry.to - entry.from).Length();
            break;
        case Kind::Color:
            if (const TintTarget* tint = TintOf(object)) {
                entry.fromColor = tint->TintColor();
            }
            if (entry.alphaOnly) {
                // Only alpha differs from the start colour: 0.5 gives lround(127.5) = 128. The
                // other channels keep the values read here, so a colour set from elsewhere during
                // the tween is overwritten on the next step.
                entry.toColor = entry.fromColor.WithAlpha(
                    static_cast<std::uint8_t>(std::lround(entry.alphaTarget * 255.0f)));
            }
            // A colour change has no length, so it counts as 1 unit: a speed of 2 gives a duration
            // of 0.5 seconds.
            distance = 1.0f;
            break;
    }
    // With a speed set, an object already at its target gets a duration of 0 and finishes on its
    // first step.
    entry.duration = entry.options.speed > 0.0f ? distance / entry.options.speed
                                                : std::max(0.0f, entry.options.duration);
}

void TweenRunner::Apply(const Entry& entry, float eased) {
    GameObject& object = Owner();
    switch (entry.kind) {
        case Kind::Move: {
            // `eased` is not clamped, which lets Spring carry the object past `to` before it
            // settles.
            const Vec3 value = entry.from + (entry.to - entry.from) * eased;
            if (entry.options.space == TweenSpace::World) {
                object.SetPosition(value);
            } else {
                object.SetLocalPosition(value);
            }
            break;
        }
        case Kind::Scale:
            object.SetLocalScale(entry.from + (entry.to - entry.from) * eased);
            break;
        case Kind::Color:
            if (TintTarget* tint = TintOf(object)) {
                // Clamped, unlike moves and scales: Spring goes above 1 on the way, and a tint has
                // to stay between its two end colours.
                tint->SetTintColor(
                    Color::Lerp(entry.fromColor, entry.toColor, std::clamp(eased, 0.0f, 1.0f)));
            }
            break;
    }
}

void TweenRunner::OnUpdate() {
    // The ids of this frame's tweens (completions may stop or add tweens): a few in place, more
    // in a list kept between frames, so a step allocates nothing.
    constexpr std::size_t kInPlace = 4;
    TweenId inPlace[kInPlace];
    const std::size_t count = mEntries.size();
    TweenId* ids = inPlace;
    if (count > kInPlace) {
        mStepIds.resize(count);
        ids = mStepIds.data();
    }
    // Collected up front, so a tween that a completion adds during this step first runs in the
    // next one.
    for (std::size_t i = 0; i < count; ++i) {
        ids[i] = mEntries[i].id;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const TweenId id = ids[i];
        // Looked up again by id each time, because a completion may have erased or added entries
        // and so made an index or pointer stale.
        auto it = std::find_if(mEntries.begin(), mEntries.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it == mEntries.end()) {
            continue;  // stopped by an earlier completion
        }
        Entry& entry = *it;
        float dt = entry.options.ignoreTimeScale ? Time::UnscaledDeltaTime() : Time::DeltaTime();
        if (entry.options.delay > 0.0f) {
            const float used = std::min(entry.options.delay, dt);
            // Counts down in the entry's own copy of the options. Time left over goes into the
            // tween: a delay of 0.1 and a step of 0.25 leave 0.15 for its first advance.
            entry.options.delay -= used;
            dt -= used;
            if (entry.options.delay > 0.0f) {
                continue;
            }
        }
        if (!entry.started) {
            Begin(entry);
        }
        entry.elapsed += dt;
        bool finished = false;
        // One long step can span several runs. With a duration of 0.5 and 1.2 elapsed, two passes
        // each take off 0.5 and the third applies t = 0.2 / 0.5 = 0.4.
        while (true) {
            if (entry.duration <= 0.0f || entry.elapsed >= entry.duration) {
                // One run ended.
                ++entry.runs;
                // runs already includes the run that just ended, so a loopCount of 3 stops after
                // the third.
                const bool looping =
                    entry.options.loop != TweenLoop::None &&
                    (entry.options.loopCount <= 0 || entry.runs < entry.options.loopCount);
                // A zero duration ends even an endless loop; taking 0 off the elapsed time would
                // never leave this while loop.
                if (!looping || entry.duration <= 0.0f) {
                    // A ping-pong tween stops at the end it was heading for: with a loopCount of 2
                    // the second run goes backward, so the object ends on its start value.
                    const bool endForward =
                        entry.options.loop != TweenLoop::PingPong ? true : entry.forward;
                    Apply(entry, endForward ? 1.0f : 0.0f);
                    finished = true;
                    break;
                }
                entry.elapsed -= entry.duration;
                if (entry.options.loop == TweenLoop::PingPong) {
                    entry.forward = !entry.forward;
                }
                continue;
            }
            const float t = entry.elapsed / entry.duration;
            const float eased = Evaluate(entry.options.ease, entry.forward ? t : 1.0f - t);
            Apply(entry, eased);
            break;
        }
        if (!finished) {
            continue;
        }
        // Copied because Stop erases the entry, after which `entry` must not be used; the
        // completion calls below work on the copy.
        const TweenOptions options = entry.options;
        Stop(id);
        GameObject& object = Owner();
        if (Component* target = options.completionTarget.Get();
            target != nullptr && !options.completionMethod.empty()) {
            target->CallMethod(options.completionMethod, &object);
        }
        if (options.onComplete) {
            options.onComplete();
        }
    }
}

}  // namespace engine
