#include "UpdateCommand.h"

#include "ApiKey.h"
#include "CsvText.h"
#include "ImportCommand.h"
#include "TerminalText.h"

namespace update {

using importer::grouped;
using importer::isoDate;

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string* error)
{
    CommandLine line;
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
        } else if (a == "--data" || a == "--from" || a == "--to" || a == "--base-url") {
            if (i + 1 >= arguments.size())
                return fail(a + " needs a value");
            const std::string& value = arguments[++i];
            if (a == "--data") {
                if (value.empty())
                    return fail("--data needs a folder");
                line.dataFolder = value;
            } else if (a == "--base-url") {
                std::string why;
                if (!usableBaseUrl(value, why))
                    return fail(why);
                line.baseUrl = value;
                while (line.baseUrl.size() > 1 && line.baseUrl.back() == '/')
                    line.baseUrl.pop_back();
            } else {
                int32_t ymd = 0;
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
    if (line.from && line.to && line.from > line.to)
        return fail("--from " + isoDate(line.from) + " is after --to " + isoDate(line.to));
    return line;
}

std::string helpText()
{
    return "usage: velkora-update [--data DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--base-url URL] [--quiet]\n"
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
           "  --to DATE       the last day (default: the latest day the service has)\n"
           "  --base-url URL  the service (default https://api.jquants.com/v2)\n"
           "  --quiet         no progress line and no summary unless it fails\n"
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
           "\n"
           "Exit status: 0 the store holds every trading day asked for (or already did),\n"
           "1 failed and nothing was changed, 2 bad arguments.\n";
}

std::string progressLine(const UpdateProgress& p, int width)
{
    std::string line = "days " + grouped(p.days) + "/" + grouped(p.totalDays) + "  rows " + grouped(p.rows)
                       + "  requests " + grouped(p.requests) + "  " + p.stage;
    if (width > 0 && int(line.size()) > width)
        line.resize(size_t(width));
    return line;
}

std::string summaryText(const UpdateSummary& s, const std::string& folder, bool succeeded)
{
    // The log holds the service's values already escaped (ServiceAnswers); the
    // folder's name comes from the settings or the command line.
    const std::string dataFolder = importer::printableText(folder);
    std::string out = importer::problemLines(s.log);
    if (!succeeded) {
        out += s.storeOnly ? "Update failed part way: " + dataFolder
                                 + " has the new store, but some membership files are still the old ones\n"
                           : "Update failed: nothing in " + dataFolder + " was changed\n";
        return out;
    }
    const auto dayList = [](const std::vector<int32_t>& days) {
        std::string text;
        for (const int32_t d : days)
            text += (text.empty() ? "" : ", ") + isoDate(d);
        return text;
    };
    if (s.upToDate) {
        out += dataFolder + " is up to date (newest day " + isoDate(s.newestDay) + ")\n";
        if (!s.unpublished.empty())
            out += "  not published yet: " + dayList(s.unpublished) + "\n";
        if (s.planTo)
            out += "  your plan ends at " + isoDate(s.planTo) + ": later days need another plan\n";
        return out;
    }
    out += "Updated " + dataFolder + " from the data service\n";
    out += "  days added: " + grouped(s.daysAdded) + ", newest day " + isoDate(s.newestDay) + "\n";
    out += "  days in the store: " + grouped(s.days) + ", issues with prices: " + grouped(s.issues)
           + " (listed: " + grouped(s.listedIssues) + ")\n";
    if (!s.unpublished.empty())
        out += "  not published yet (left for the next run): " + dayList(s.unpublished) + "\n";
    if (s.planFrom)
        out += "  history starts at " + isoDate(s.planFrom) + ": your plan reaches no further back\n";
    if (s.planTo)
        out += "  your plan ends at " + isoDate(s.planTo) + ": later days need another plan\n";
    out += "  requests: " + grouped(s.requests) + ", rows kept: " + grouped(s.rows) + "\n";
    out += importer::parseLogText(s.log);
    if (s.unknownMarkets)
        out += "  unknown market codes (filed as 小): " + grouped(s.unknownMarkets) + "\n";
    if (s.saturatedIssues)
        out += "  issues with a value held at 65535: " + grouped(s.saturatedIssues) + "\n";
    if (s.replacedOtherStore)
        out += "  the store there before (not written by an import or update) was replaced\n";
    return out;
}

} // namespace update
