#pragma once
#include <QSize>

namespace kova::test {

// The size of the offscreen platform's one screen (its whole area is available: no panels).
// Changing it moves every window's idea of the screen at once, as a monitor change would.
// False when the platform is not the offscreen one.
bool set_screen_size(QSize size);

// The size every UI test runs on unless it picks another: a common desktop monitor.
inline constexpr QSize DESKTOP_SCREEN{1920, 1080};

// Puts the screen to a size for the lifetime of the object, then back to the desktop size.
class ScreenSize {
public:
    explicit ScreenSize(QSize size) { set_screen_size(size); }
    ~ScreenSize() { set_screen_size(DESKTOP_SCREEN); }
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;
};

}  // namespace kova::test
