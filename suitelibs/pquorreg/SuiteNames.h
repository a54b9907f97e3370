// The suite's fixed names: registry key paths by tool, and the names of the
// tools' single-instance locks and main windows.
#pragma once

#include <QString>
#include <optional>

namespace quorreg {

constexpr int kCommonKeyTool = 255; // the suite's common key
constexpr int kKabukaTool = 5;      // the stock price list

// Empty for a tool number outside the suite's tables.
std::optional<QString> keyPathForTool(int tool);

// Lock and window name of suite tool 0..19 (the two are the same in this suite).
QString toolName(int tool);

} // namespace quorreg
