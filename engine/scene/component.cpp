/*
 * Passes a component's requests on to the world of its owner, which keeps the delayed calls, the
 * tasks and the queue of destroys. The component itself holds only its links to owner and type
 * plus a few state flags, so nearly every method goes through mOwner and needs the component to be
 * attached first. Calls by name are the exception: they are looked up in the type and run at once.
 */
#include "engine/scene/component.hpp"

#include <string>

#include "engine/scene/detail/task_runner.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"

namespace engine {

Component::~Component() = default;

World& Component::GetWorld() const {
    return mOwner->GetWorld();
}

const std::string& Component::Name() const {
    return mOwner->Name();
}

void Component::SetEnabled(bool enabled) {
    if (mEnabled == enabled) {
        return;
    }
    // The flag changes before the refresh, so the world sees the new state. While the object is
    // still being built the refresh is left out, which keeps callbacks from running on half-filled
    // fields.
    mEnabled = enabled;
    if (!mOwner->mBuilding) {
        mOwner->GetWorld().RefreshComponent(*this);
    }
}

bool Component::IsActiveAndEnabled() const {
    return mEnabled && mOwner->ActiveInHierarchy();
}

void Component::Destroy() {
    // Destroying the owner sets this mark too, so a later call here adds no second entry to the
    // queue.
    if (mDestroyPending) {
        return;
    }
    mDestroyPending = true;
    mOwner->GetWorld().mPendingComponentDestroys.push_back(Handle<Component>(this));
}

bool Component::CallMethod(std::string_view name, GameObject* argument) {
    const MethodInfo* method = mType->FindMethod(name);
    if (method == nullptr) {
        LogError("no method \"" + std::string(name) + "\" registered on " + mType->Name() +
                 " (object \"" + mOwner->Name() + "\")");
        return false;
    }
    method->invoke(*this, argument);
    return true;
}

bool Component::CallLater(std::string_view method, float delaySeconds) {
    // The interval of 0 means a single run, which is why CallRepeating refuses that value.
    return GetWorld().ScheduleCall(*this, method, static_cast<double>(delaySeconds), 0.0);
}

bool Component::CallRepeating(std::string_view method, float delaySeconds, float intervalSeconds) {
    // Written as a negation so that NaN is refused along with 0 and negative intervals.
    if (!(intervalSeconds > 0.0f)) {
        LogError("repeating call \"" + std::string(method) + "\" on " + mType->Name() +
                 " needs an interval above 0");
        return false;
    }
    return GetWorld().ScheduleCall(*this, method, static_cast<double>(delaySeconds),
                                   static_cast<double>(intervalSeconds));
}

void Component::CancelCall(std::string_view method) {
    GetWorld().CancelCallsOf(*this, method);
}

void Component::CancelAllCalls() {
    // An empty name matches every method, so CancelCall with an empty name has the same effect.
    GetWorld().CancelCallsOf(*this, {});
}

bool Component::IsCallPending(std::string_view method) const {
    return GetWorld().IsCallPendingFor(*this, method);
}

bool Component::IsAnyCallPending() const {
    return GetWorld().IsCallPendingFor(*this, {});
}

TaskHandle Component::StartTask(Task task) {
    return GetWorld().StartTaskFor(*this, std::move(task));
}

void Component::StopTask(const TaskHandle& task) {
    task.Stop();
}

void Component::StopAllTasks() {
    GetWorld().StopTasksOf(*this);
}

std::size_t Component::RunningTaskCount() const {
    std::size_t count = 0;
    // Spares the walk over the world's whole task list when this component has no runner in it. A
    // nonzero value is not the answer itself, because runners that are done or stopped can still
    // be listed.
    if (mTaskEntries == 0) {
        return 0;
    }
    for (const auto& runner : GetWorld().mTasks) {
        if (runner->owner == Id() && !runner->done && !runner->stopped) {
            ++count;
        }
    }
    return count;
}

}  // namespace engine
