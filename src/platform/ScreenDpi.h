#pragma once
/// The screen's logical pixels per inch, for the model code that converts
/// point sizes to pixels. Injectable: the Qt layer installs a source that asks
/// the primary screen (`installQtScreenDpi`); without a source, and in tests,
/// it is 96. `setFixed` replaces the source by a constant, and a later
/// `setSource` replaces that in turn.

#include <functional>

class ScreenDpi {
public:
    static constexpr int defaultDpi = 96;

    /// The current value; a source answering 0 or less gives the default.
    static int get();
    /// The function asked by get(); an empty function restores the default.
    static void setSource(std::function<int()> source);
    static void setFixed(int dpi);
};
