// Replacement: puts a new value into a global hook for one scope and restores the old one after.
#pragma once

#include <utility>

namespace classic {

// While alive, `slot` holds `value`; on destruction the previous value comes back.
template <class T> class Replacement {
public:
    Replacement(T& slot, T value) : slot_(slot), previous_(std::exchange(slot, std::move(value))) {}
    ~Replacement() { slot_ = std::move(previous_); }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

private:
    T& slot_;
    T previous_;
};

} // namespace classic
