// velkora-demo-market DIR [--seed N] [--issues N] [--days N]
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DemoMarket.h"

namespace {

// Prints the accepted options and returns exit status 2, which main passes on for any malformed
// command line.
int usage()
{
    std::fprintf(stderr,
                 "usage: velkora-demo-market DIR [--seed N] [--issues N] [--days N]\n"
                 "  writes a demo data folder: market.db, Data/*.DAT and the sibling tools' lists\n"
                 "  --issues  ordinary issues, 0..5000 (default 3800)\n"
                 "  --days    simulated trading days, 30..20000 (default 6450; the newest 1000 are stored)\n");
    return 2;
}

// Parses all of text as a base-10 integer within [low, high]; empty text, trailing characters,
// overflow (errno set) or an out-of-range value gives false.
bool number(const char* text, long long low, long long high, long long& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text, &end, 10);
    return errno == 0 && end && *end == '\0' && end != text && out >= low && out <= high;
}

} // namespace

int main(int argc, char** argv)
{
    demo::DemoOptions options;
    options.letterCodes = true; // a new user's market has them, as the exchange's has
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        long long value = 0;
        // An option takes the next argument as its value; an option given last with no value falls
        // through to usage.
        if ((arg == "--seed" || arg == "--issues" || arg == "--days") && i + 1 < argc) {
            const char* text = argv[++i];
            // Only 0 through INT64_MAX is accepted, so negative text never wraps into a huge
            // unsigned seed.
            if (arg == "--seed" && number(text, 0, INT64_MAX, value))
                options.seed = uint64_t(value);
            else if (arg == "--issues" && number(text, 0, 5000, value))
                options.issues = int(value);
            else if (arg == "--days" && number(text, 30, 20000, value))
                options.days = int(value);
            else
                return usage();
        } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
            // The first argument not starting with '-' is the folder; a second such argument is an
            // error.
            folder = arg;
        } else {
            return usage();
        }
    }
    if (folder.empty())
        return usage();
    // Timing covers only generation, not argument parsing.
    const auto start = std::chrono::steady_clock::now();
    demo::DemoReport report;
    std::string error;
    // On failure the reason is printed with the tool's name, and status 1 keeps it apart from the
    // usage status 2.
    if (!demo::generateDemoMarket(folder, options, &report, &error)) {
        std::fprintf(stderr, "velkora-demo-market: %s\n", error.c_str());
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %d issues and %d with letter codes, %d index codes, %d user series; %d day, %d week, %d month dates (%.1f s)\n",
                folder.c_str(), report.issues, report.letterIssues, report.indexes, report.series, report.dayDates,
                report.weekDates, report.monthDates, seconds);
    return 0;
}
