#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace engine {

// The game's typed service slots: one slot per interface type T (a "port": an abstract class
// owned by the layer that calls it, with do-nothing defaults). The start-up installs every
// implementation once; callers reach one with Services().Get<T>(), which answers the installed
// implementation or, while none is installed, one default-constructed T (its do-nothing
// defaults). Tests install doubles and put the defaults back with Reset<T>() or Clear().
//
// The slots live for the process, not for one World: the managers and the online services
// outlive scene loads and the tests build several worlds in one process.
class ServiceSlots {
  public:
    // Installs `service` in T's slot (null puts the default back); the slot shares ownership.
    template <typename T>
    void Install(std::shared_ptr<T> service) {
        std::lock_guard lock(mMutex);
        if (service == nullptr) {
            mSlots.erase(typeid(T));
        } else {
            mSlots[typeid(T)] = std::move(service);
        }
    }
    // Installs an object the caller owns and keeps alive until it resets the slot.
    template <typename T>
    void InstallUnowned(T& service) {
        Install<T>(std::shared_ptr<T>(&service, [](T*) {}));
    }
    template <typename T>
    void Reset() {
        Install<T>(nullptr);
    }
    void Clear() {
        std::lock_guard lock(mMutex);
        mSlots.clear();
    }

    // The installed implementation of T, or null.
    template <typename T>
    T* Find() const {
        std::lock_guard lock(mMutex);
        auto it = mSlots.find(typeid(T));
        return it != mSlots.end() ? static_cast<T*>(it->second.get()) : nullptr;
    }
    // The installed implementation of T with shared ownership, or null (for work on another
    // thread that must keep it alive).
    template <typename T>
    std::shared_ptr<T> Share() const {
        std::lock_guard lock(mMutex);
        auto it = mSlots.find(typeid(T));
        return it != mSlots.end() ? std::static_pointer_cast<T>(it->second) : nullptr;
    }
    // The installed implementation of T, or T's do-nothing default.
    template <typename T>
    T& Get() const {
        if (T* installed = Find<T>()) {
            return *installed;
        }
        static T fallback;
        return fallback;
    }

  private:
    mutable std::mutex mMutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> mSlots;
};

// The process's service slots.
ServiceSlots& Services();

}  // namespace engine
