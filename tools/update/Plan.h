// The data service's plans: how many requests a minute each allows and which
// days its key may ask for. The plan a user has is remembered in the
// update's own settings, so every later run paces itself and asks only for
// days the plan covers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace update {

enum class Plan { Free, Light, Standard, Premium };

// Requests a minute the plan allows.
int requestsPerMinute(Plan plan);
// "Free", "Light", "Standard", "Premium".
const char* planName(Plan plan);
// free|light|standard|premium, in any case; false for anything else.
bool parsePlan(std::string_view text, Plan& plan);
// The days (YYYYMMDD) the plan covers as of today: Free from two years and
// twelve weeks back to twelve weeks back, Light five years, Standard ten,
// Premium everything since the service's first day; the paid plans up to today.
void planWindow(Plan plan, int32_t today, int32_t& first, int32_t& last);

// $XDG_CONFIG_HOME/Velkora/update.ini (or ~/.config/...).
std::string updateSettingsPath();
// The remembered plan; false when none (or an unreadable one) is there.
bool rememberedPlan(Plan& plan);
// False with error when the settings cannot be written.
bool rememberPlan(Plan plan, std::string& error);

} // namespace update
