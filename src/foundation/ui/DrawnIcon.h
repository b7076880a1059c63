#pragma once
/// The program's own tool-bar and menu pictures, drawn as SVG in the
/// program folder's "icons" folder once for 16 and once for 24 pixels.

#include <QIcon>

#include <string>

/// The picture `name` from `folder` (ending in a separator) for 16 and 24
/// pixels and twice those on high-density screens; the desktop theme's
/// picture wins where `themeName` names one it has.
QIcon drawnIcon(const std::string& folder, const char* name, const char* themeName = nullptr);

/// The same from the "icons" folder beside the running program.
QIcon drawnIcon(const char* name);
