/*
 * Maps each plan to its request rate, its name and the days it covers, and remembers the chosen
 * plan as a lowercase name under the key plan in update.ini in the configuration folder. parsePlan
 * accepts exactly the lowered planName values, so what rememberPlan writes, rememberedPlan reads
 * back.
 */
#include "Plan.h"

#include "ApiKey.h"

#include <QDate>
#include <QSettings>
#include <QString>

#include <cctype>
#include <cstdlib>

namespace update {

namespace {

// Days are YYYYMMDD integers, year * 10000 + month * 100 + day; division and remainder take the
// parts back.
QDate qdate(int32_t ymd) { return QDate(ymd / 10000, ymd / 100 % 100, ymd % 100); }
int32_t ymdOf(QDate d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

constexpr int32_t kServiceFirstDay = 20080507; // the oldest bars the service has

} // namespace

int requestsPerMinute(Plan plan)
{
    switch (plan) {
    case Plan::Free: return 5;
    case Plan::Light: return 60;
    case Plan::Standard: return 120;
    case Plan::Premium: return 500;
    }
    // Reached only for a value outside the enumerators: the Light rate.
    return 60;
}

const char* planName(Plan plan)
{
    switch (plan) {
    case Plan::Free: return "Free";
    case Plan::Light: return "Light";
    case Plan::Standard: return "Standard";
    case Plan::Premium: return "Premium";
    }
    // Likewise only for a value outside the enumerators.
    return "Light";
}

bool parsePlan(std::string_view text, Plan& plan)
{
    std::string lower;
    for (const char c : text)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    // Both sides are lowered, so "PREMIUM" matches; surrounding spaces do not.
    for (const Plan p : {Plan::Free, Plan::Light, Plan::Standard, Plan::Premium}) {
        std::string name = planName(p);
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lower == name) {
            plan = p;
            return true;
        }
    }
    return false;
}

void planWindow(Plan plan, int32_t today, int32_t& first, int32_t& last)
{
    const QDate day = qdate(today);
    last = today;
    switch (plan) {
    // Free alone ends 84 days before today, and starts two years before that end; the paid plans
    // keep last = today.
    case Plan::Free:
        last = ymdOf(day.addDays(-12 * 7));
        first = ymdOf(day.addYears(-2).addDays(-12 * 7));
        return;
    case Plan::Light: first = ymdOf(day.addYears(-5)); return;
    case Plan::Standard: first = ymdOf(day.addYears(-10)); return;
    case Plan::Premium: first = kServiceFirstDay; return;
    }
}

std::string updateSettingsPath()
{
    return velkoraConfigFolder() + "/update.ini";
}

bool rememberedPlan(Plan& plan)
{
    const QSettings settings(QString::fromStdString(updateSettingsPath()), QSettings::IniFormat);
    // A missing file or key gives an empty text, which parsePlan refuses.
    return parsePlan(settings.value(QStringLiteral("plan")).toString().toStdString(), plan);
}

bool rememberPlan(Plan plan, std::string& error)
{
    QSettings settings(QString::fromStdString(updateSettingsPath()), QSettings::IniFormat);
    std::string name = planName(plan);
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    settings.setValue(QStringLiteral("plan"), QString::fromStdString(name));
    // sync writes now, so status reports a failed write here instead of when settings goes out of
    // scope.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        error = "cannot write " + updateSettingsPath();
        return false;
    }
    return true;
}

} // namespace update
