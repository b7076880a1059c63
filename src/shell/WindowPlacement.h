#pragma once
/// The main window's placement as the options file stores it, and the rule
/// that keeps a restored window on the screen it is shown on.

struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
};

/// A rectangle of the screen in the same coordinates as a placement.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// Shrinks the placement to the area where it is larger and moves it inside
/// the area, so that a window stored on a larger or a detached screen comes
/// back whole and reachable: (-50, 20, 3000 x 500) on a 1920 x 1080 area at
/// the origin gives (0, 20, 1920 x 500). The maximized flag is kept.
WindowPlacement clampToScreen(const WindowPlacement& placement, const ScreenArea& area);
