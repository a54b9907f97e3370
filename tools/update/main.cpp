// velkora-update [--data DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--plan PLAN]
//                [--give-up-after MINUTES] [--base-url URL] [--quiet] [--progress-lines]
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "ApiKey.h"
#include "DataRoot.h"
#include "Plan.h"
#include "TerminalText.h"
#include "UpdateCommand.h"

namespace {

// Set by SIGTERM or SIGINT; the run watches it and stops cleanly.
std::atomic<bool> stopRequested{false};
// The handler stores into this flag from signal context, so the build fails unless the atomic
// works without a lock.
static_assert(std::atomic<bool>::is_always_lock_free);

// Only sets the flag; the run notices it and stops between steps.
extern "C" void onStopSignal(int) { stopRequested.store(true); }

void catchStopSignals()
{
    // Zero-initialised, so sa_flags stays 0; sigemptyset then leaves no other signal blocked while
    // the handler runs.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Drops argv[0], the program's own name.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const auto line = update::parseCommandLine(arguments, &error);
    if (!line) {
        std::fprintf(stderr, "velkora-update: %s\n\n%s", importer::printableText(error).c_str(),
                     update::helpText().c_str());
        // A bad command line exits with 2, after the error and the help text; every other early
        // failure exits with 1.
        return 2;
    }
    if (line->help) {
        std::fputs(update::helpText().c_str(), stdout);
        return 0;
    }
    update::UpdateOptions options;
    options.dataFolder = line->dataFolder.empty() ? quorstd::dataRoot() : line->dataFolder;
    if (options.dataFolder.empty()) {
        std::fprintf(stderr, "velkora-update: no data folder; name one with --data\n");
        return 1;
    }
    update::ApiKey key;
    if (!update::loadApiKey(key, error)) {
        std::fprintf(stderr, "velkora-update: %s\n", importer::printableText(error).c_str());
        return 1;
    }
    options.from = line->from;
    options.to = line->to;
    options.client.baseUrl = line->baseUrl;
    options.client.key = key.value;
    options.keyPlace = key.place;
    if (!line->plan.empty()) {
        update::parsePlan(line->plan, options.plan);
        options.planKnown = true;
        // Failing to save the named plan is only a warning: the plan still applies to this run.
        if (!update::rememberPlan(options.plan, error))
            std::fprintf(stderr, "velkora-update: %s; the plan is used for this run only\n",
                         importer::printableText(error).c_str());
    } else {
        // With no --plan, planKnown is true only when a plan was saved by an earlier run.
        options.planKnown = update::rememberedPlan(options.plan);
    }
    options.client.requestsPerMinute = update::requestsPerMinute(options.plan);
    // The option is in minutes and the client wants seconds, so 5 becomes 300.
    options.client.giveUpAfterS = line->giveUpAfterMinutes * 60;
    options.stop = &stopRequested;
    // Installed after the options point at the flag, just before the run starts.
    catchStopSignals();

    // The redrawn status line is used only when stderr is a terminal and neither --quiet nor
    // --progress-lines was given.
    const bool terminal = !line->quiet && !line->progressLines && ::isatty(STDERR_FILENO) == 1;
    // Starting one second back lets the first report pass the 100 ms throttle.
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    update::UpdateProgress shown;
    if (line->progressLines)
        options.progress = [&](const update::UpdateProgress& p) {
            const auto now = std::chrono::steady_clock::now();
            // Rows and stage are not compared, so a change to only those prints no record.
            const bool changed = p.days != shown.days || p.totalDays != shown.totalDays
                                 || p.requests != shown.requests || p.waitingS != shown.waitingS;
            if (!changed || now - last < std::chrono::milliseconds(100))
                return;
            last = now;
            shown = p;
            std::fputs(update::progressRecord(p).c_str(), stdout);
            std::fflush(stdout);
        };
    else if (terminal)
        options.progress = [&](const update::UpdateProgress& p) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(100))
                return;
            last = now;
            struct winsize size {};
            // One column short of the window so the line never wraps; 79 when the width is
            // unknown.
            const int width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col ? size.ws_col - 1 : 79;
            // Carriage return plus erase-to-end redraws the same line in place.
            std::fprintf(stderr, "\r\033[K%s", update::progressLine(p, width).c_str());
            std::fflush(stderr);
        };
    update::UpdateSummary summary;
    const int status = update::runUpdate(options, summary, error);
    if (terminal)
        std::fputs("\r\033[K", stderr);
    // A failure prints the summary even under --quiet.
    if (status != 0 || !line->quiet)
        std::fputs(update::summaryText(summary, options.dataFolder, status == 0).c_str(), stdout);
    // One line whatever the service said: its text never reaches the terminal raw.
    if (status != 0)
        std::fprintf(stderr, "velkora-update: %s\n", importer::printableText(error).c_str());
    return status;
}
