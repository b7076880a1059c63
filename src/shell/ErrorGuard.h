#pragma once
/// The one place that turns what escapes a command or an event handler into
/// the text the user sees: an ApplicationException's own text, "C++ error: "
/// and the message of another standard exception, "Unknown error." for
/// anything else.

#include <functional>
#include <string>

/// Runs `action`; what escapes it goes to `report` as that text. False when
/// something escaped.
bool runGuarded(const std::function<void()>& action, const std::function<void(const std::string&)>& report);
