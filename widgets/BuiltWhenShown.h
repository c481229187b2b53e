// SPDX-License-Identifier: MIT

#pragma once

// The contents of a window that starts hidden, made as it is first shown
// rather than while the program starts, so that the first window comes up
// sooner. The window makes them from its setVisible(true), before its base
// class shows it, so that the new children are shown and laid out with it.
// (Not at its first polish: Qt polishes every new window in the first turn
// of the event loop, shown or not.)

#include <functional>
#include <utility>

namespace korvane {

class BuiltWhenShown
{
public:
    explicit BuiltWhenShown(std::function<void()> build) : build(std::move(build)) {}

    // Makes the contents, the first time only.
    void Build()
    {
        if (build)
            std::exchange(build, nullptr)();
    }

private:
    std::function<void()> build;
};

} // namespace korvane
