/*
 * Turns the update command's arguments into a CommandLine and writes the text the command prints:
 * usage, a progress line for a terminal, a progress record for a calling program, and the closing
 * summary. Parsing stops at the first bad argument and gives the reason through an optional
 * pointer. The text functions only read the UpdateProgress or UpdateSummary handed to them.
 */
#include "UpdateCommand.h"

#include "ApiKey.h"
#include "CsvText.h"
#include "ImportCommand.h"
#include "Plan.h"
#include "TerminalText.h"

namespace update {

using importer::grouped;
using importer::isoDate;

// Each option that takes a value uses the next argument. When one is given twice, the later value
// wins. A null error pointer drops the reason, and std::nullopt still marks the failure.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string* error)
{
    CommandLine line;
    // The lambda returns std::nullopt, so `return fail(...)` works as a return from the function.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--help" || a == "-h") {
            line.help = true;
        } else if (a == "--quiet" || a == "-q") {
            line.quiet = true;
        } else if (a == "--progress-lines") {
            line.progressLines = true;
        } else if (a == "--data" || a == "--from" || a == "--to" || a == "--base-url" || a == "--plan"
                   || a == "--give-up-after") {
            if (i + 1 >= arguments.size())
                return fail(a + " needs a value");
            const std::string& value = arguments[++i];
            if (a == "--plan") {
                // parsePlan only checks the name here. The line keeps the text as it was given,
                // and the parsed value is thrown away.
                Plan plan = Plan::Light;
                if (!parsePlan(value, plan))
                    return fail("--plan " + value + ": not one of free, light, standard, premium");
                line.plan = value;
            } else if (a == "--give-up-after") {
                int minutes = 0;
                size_t used = 0;
                // std::stoi throws when there are no digits or the number does not fit in an int;
                // used is reset to 0 so both fall into the same message. "15m" fails because not
                // every character was used.
                try {
                    minutes = std::stoi(value, &used);
                } catch (const std::exception&) {
                    used = 0;
                }
                if (used != value.size() || value.empty() || minutes < 1 || minutes > 24 * 60)
                    return fail("--give-up-after " + value + ": not a number of minutes from 1 to 1440");
                line.giveUpAfterMinutes = minutes;
            } else if (a == "--data") {
                if (value.empty())
                    return fail("--data needs a folder");
                line.dataFolder = value;
            } else if (a == "--base-url") {
                std::string why;
                if (!usableBaseUrl(value, why))
                    return fail(why);
                line.baseUrl = value;
                // Trailing slashes are trimmed because every path starts with '/'; a base ending
                // in "/v2/" becomes "/v2". A lone "/" is kept.
                while (line.baseUrl.size() > 1 && line.baseUrl.back() == '/')
                    line.baseUrl.pop_back();
            } else {
                int32_t ymd = 0;
                // The length check requires the zero-padded form, ten characters, before parseDate
                // reads it.
                if (value.size() != 10 || !importer::parseDate(value, ymd))
                    return fail(a + " " + value + ": not a date YYYY-MM-DD");
                (a == "--from" ? line.from : line.to) = ymd;
            }
        } else if (a.rfind("--api-key", 0) == 0 || a.rfind("--key", 0) == 0) {
            return fail("the API key is never given on the command line (others can see it there); put it in "
                        "JQUANTS_API_KEY or in " + keyFilePath());
        } else {
            return fail("unknown argument " + a);
        }
    }
    // 0 stands for a date not given, so the order is checked only when both dates are set.
    if (line.from && line.to && line.from > line.to)
        return fail("--from " + isoDate(line.from) + " is after --to " + isoDate(line.to));
    return line;
}

// The text is built at each call because it holds the settings and key-file paths.
std::string helpText()
{
    return "usage: velkora-update [--data DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--plan PLAN]\n"
           "                      [--give-up-after MINUTES] [--base-url URL] [--quiet] [--progress-lines]\n"
           "\n"
           "Brings the data folder's market store up to the last trading day from the\n"
           "exchange group's data service (J-Quants): every issue's daily bars, the\n"
           "listed issues with their names, markets and margin marks, the week and month\n"
           "bars and the membership files, written as velkora-import writes them.\n"
           "\n"
           "  --data DIR      the data folder (default: the program's own, as the settings name it)\n"
           "  --from DATE     the first day to fetch (default: the day after the store's\n"
           "                  newest day; for an empty folder two years before the newest\n"
           "                  day, or the first day your plan covers)\n"
           "  --to DATE       the last day (default: the latest day the service has; never\n"
           "                  past the last day your plan covers)\n"
           "  --plan PLAN     your plan with the service: free, light, standard or premium;\n"
           "                  remembered in " + updateSettingsPath() + ".\n"
           "                  Requests are paced to the plan's limit (5, 60, 120, 500 a minute;\n"
           "                  without a plan the pace of light) and only the days it covers\n"
           "                  are asked for (free: two years, ending twelve weeks back)\n"
           "  --give-up-after MINUTES\n"
           "                  how long the service may keep refusing for its limit before the\n"
           "                  run stops, keeping what it fetched (default 15)\n"
           "  --base-url URL  the service (default https://api.jquants.com/v2)\n"
           "  --quiet         no progress line and no summary unless it fails\n"
           "  --progress-lines\n"
           "                  for a program running the update: a line\n"
           "                  \"progress DAYS-DONE DAYS-TOTAL REQUESTS WAITING-SECONDS\" on standard\n"
           "                  output at each change, then the summary\n"
           "  --help          this text\n"
           "\n"
           "The API key: the environment variable JQUANTS_API_KEY, or the file\n"
           "  " + keyFilePath() + "\n"
           "readable by you alone (chmod 600; a file others may read is refused). It is\n"
           "never taken from the command line and never written anywhere.\n"
           "\n"
           "Safety: nothing is replaced until every day asked for is fetched; the new\n"
           "store is written beside the old one and renamed over it whole. A failure\n"
           "(a wrong key, a plan that does not cover the days, no network, the service's\n"
           "fault) leaves the folder as it was. A trading day the service has not\n"
           "published yet (today, before the evening) is left for the next run.\n"
           "Each day fetched whole is kept in the cache folder until a run writes it\n"
           "into the store, so a run that was stopped (Ctrl-C), cut off or refused is\n"
           "continued by the next one without asking for those days again.\n"
           "\n"
           "Exit status: 0 the store holds every trading day asked for (or already did),\n"
           "1 failed or stopped and nothing was changed, 2 bad arguments.\n";
}

std::string progressLine(const UpdateProgress& p, int width)
{
    std::string line = "days " + grouped(p.days) + "/" + grouped(p.totalDays) + "  rows " + grouped(p.rows)
                       + "  requests " + grouped(p.requests) + "  " + p.stage;
    // A width of 0 or less leaves the line whole; a longer line is cut to width bytes.
    if (width > 0 && int(line.size()) > width)
        line.resize(size_t(width));
    return line;
}

std::string progressRecord(const UpdateProgress& p)
{
    // Plain std::to_string with no grouping, space-separated and ending in a newline, so a calling
    // program can split the fields and read the digits directly.
    return "progress " + std::to_string(p.days) + " " + std::to_string(p.totalDays) + " " + std::to_string(p.requests)
           + " " + std::to_string(p.waitingS) + "\n";
}

namespace {

// "the Free plan's data ends 12 weeks back, at 2026-09-18"; empty when the
// plan reaches today.
std::string planEndText(const UpdateSummary& s)
{
    // The result is empty when the plan's end or today is unknown (0), or when the plan reaches
    // today.
    if (!s.planTo || !s.today || s.planTo >= s.today)
        return {};
    // Turns a YYYYMMDD date into a day count, so the difference of two counts is the number of
    // days between them.
    const auto julian = [](int32_t ymd) {
        // Days since a fixed origin, enough to subtract two dates.
        const int y = ymd / 10000, m = ymd / 100 % 100, d = ymd % 100;
        const int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
        return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400;
    };
    const int days = julian(s.today) - julian(s.planTo);
    // 84 days print as "12 weeks" and 7 as "1 week"; 85 print as "85 days".
    const std::string age = days % 7 == 0 ? std::to_string(days / 7) + (days == 7 ? " week" : " weeks")
                                          : std::to_string(days) + (days == 1 ? " day" : " days");
    // The plan's name is printed as the user gave it.
    const std::string whose = s.plan.empty() ? std::string("your plan's") : "the " + s.plan + " plan's";
    return whose + " data ends " + age + " back, at " + isoDate(s.planTo);
}

} // namespace

std::string summaryText(const UpdateSummary& s, const std::string& folder, bool succeeded)
{
    // The log holds the service's values already escaped (ServiceAnswers); the
    // folder's name comes from the settings or the command line.
    const std::string dataFolder = importer::printableText(folder);
    // The problem lines come first, in every outcome.
    std::string out = importer::problemLines(s.log);
    const auto dayList = [](const std::vector<int32_t>& days) {
        std::string text;
        for (const int32_t d : days)
            text += (text.empty() ? "" : ", ") + isoDate(d);
        return text;
    };
    // A stop is checked first, so a stopped run never reads as a failure. storeOnly means the new
    // store was put in place while some membership files were not.
    if (!succeeded) {
        if (s.stopped)
            out += "Update stopped: nothing in " + dataFolder + " was changed\n";
        else
            out += s.storeOnly ? "Update failed part way: " + dataFolder
                                     + " has the new store, but some membership files are still the old ones\n"
                               : "Update failed: nothing in " + dataFolder + " was changed\n";
        if (s.storeOnly && !s.storeNotice.empty())
            out += "  " + importer::printableText(s.storeNotice) + "\n";
        if (!s.unusableDays.empty())
            out += "  days whose every row was refused: " + dayList(s.unusableDays) + "\n";
        // These counts tell the user the next run will not ask for those days again.
        if (s.stagedKept)
            out += "  days kept for the next run: " + grouped(s.stagedKept) + " (it asks only for the others)\n";
        if (s.damagedStaged)
            out += "  kept days that were damaged and asked for again: " + grouped(s.damagedStaged) + "\n";
        return out;
    }
    const std::string planEnd = planEndText(s);
    // An up-to-date run returns before the counts; it needs only the newest day, the unpublished
    // days and the plan's end.
    if (s.upToDate) {
        out += dataFolder + " is up to date (newest day " + isoDate(s.newestDay) + ")\n";
        if (!s.unpublished.empty())
            out += "  not published yet: " + dayList(s.unpublished) + "\n";
        if (!planEnd.empty())
            out += "  " + planEnd + ": later days need another plan\n";
        return out;
    }
    out += "Updated " + dataFolder + " from the data service\n";
    out += "  days added: " + grouped(s.daysAdded) + ", newest day " + isoDate(s.newestDay) + "\n";
    out += "  days in the store: " + grouped(s.days) + ", issues with prices: " + grouped(s.issues)
           + " (listed: " + grouped(s.listedIssues) + ")\n";
    if (!s.unpublished.empty())
        out += "  not published yet (left for the next run): " + dayList(s.unpublished) + "\n";
    // A non-zero planFrom means the history was cut short at the plan's first covered day.
    if (s.planFrom)
        out += "  history starts at " + isoDate(s.planFrom) + ": your plan reaches no further back\n";
    if (!planEnd.empty())
        out += "  " + planEnd + ": later days need another plan\n";
    out += "  requests: " + grouped(s.requests) + ", rows kept: " + grouped(s.rows) + "\n";
    if (s.daysStaged)
        out += "  days kept from an earlier run (not asked for again): " + grouped(s.daysStaged) + "\n";
    if (s.damagedStaged)
        out += "  kept days that were damaged and asked for again: " + grouped(s.damagedStaged) + "\n";
    if (!s.stagingProblem.empty())
        out += "  a day could not be kept for a later run: " + importer::printableText(s.stagingProblem) + "\n";
    if (s.splitsFromRefusedRows)
        out += "  splits applied from rows refused for their prices: " + grouped(s.splitsFromRefusedRows) + "\n";
    if (s.repeatedListed)
        out += "  issues listed more than once (the first row of each kept): " + grouped(s.repeatedListed) + "\n";
    // The parse log's counts follow the run's own counts.
    out += importer::parseLogText(s.log);
    if (s.unknownMarkets)
        out += "  unknown market codes (filed as 小): " + grouped(s.unknownMarkets) + "\n";
    if (s.saturatedIssues)
        out += "  issues with a value held at 65535: " + grouped(s.saturatedIssues) + "\n";
    if (s.replacedOtherStore)
        out += "  the store there before (not written by an import or update) was replaced\n";
    if (!s.storeNotice.empty())
        out += "  " + importer::printableText(s.storeNotice) + "\n";
    return out;
}

} // namespace update
