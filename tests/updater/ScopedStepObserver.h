#pragma once

#include "Updater/UpdateInstaller.h"

#include <utility>

namespace kvo::test {

// Tells every step of an install to `observer` while it lives.
class ScopedStepObserver {
public:
    explicit ScopedStepObserver(updater::InstallStepObserver observer) {
        updater::UpdateInstaller::SetStepObserver(std::move(observer));
    }
    ~ScopedStepObserver() { updater::UpdateInstaller::SetStepObserver({}); }
    ScopedStepObserver(const ScopedStepObserver&) = delete;
    ScopedStepObserver& operator=(const ScopedStepObserver&) = delete;
};

} // namespace kvo::test
