// velkora-update's command line, help, progress line and closing summary as
// plain functions; main.cpp only wires them to the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "UpdateRun.h"

namespace update {

struct CommandLine {
    std::string dataFolder; // empty: the program's own data folder
    int32_t from = 0, to = 0;
    std::string baseUrl = "https://api.jquants.com/v2";
    bool quiet = false;
    bool help = false;
    std::string plan;          // --plan as given (checked); empty: the remembered one
    int giveUpAfterMinutes = 15;
    bool progressLines = false; // "progress ..." lines on stdout for a program that runs the update
};

// The arguments without the program name; empty with a reason on bad ones.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string* error);

std::string helpText();

// "days 12/490  rows 48,000  requests 14  fetching", width characters at most.
std::string progressLine(const UpdateProgress& progress, int width);

// "progress <daysDone> <daysTotal> <requests> <waitingS>"
std::string progressRecord(const UpdateProgress& progress);

std::string summaryText(const UpdateSummary& summary, const std::string& dataFolder, bool succeeded);

} // namespace update
