#pragma once
// One replaceable object of the process: installed by the program or a test,
// a built-in default while none is.

#include <memory>
#include <mutex>
#include <utility>

namespace qor::platform {

template <class T>
class ProcessSeam {
public:
    explicit ProcessSeam(std::shared_ptr<T> fallback) : fallback_(std::move(fallback)) {}

    // The installed object, else the default. Callers keep the reference for
    // the whole call, so an object replaced meanwhile lives on until it ends.
    std::shared_ptr<T> Get() const {
        std::lock_guard lock(mutex_);
        return installed_ ? installed_ : fallback_;
    }
    // Installs another (nullptr: the default again) and answers the one it replaced.
    std::shared_ptr<T> Exchange(std::shared_ptr<T> next) {
        std::lock_guard lock(mutex_);
        std::swap(installed_, next);
        return next;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> installed_;
    const std::shared_ptr<T> fallback_;
};

}  // namespace qor::platform
