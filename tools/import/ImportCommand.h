// velkora-import's command line, help, progress line and closing summary as
// plain functions; main.cpp only wires them to the terminal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ImportRun.h"

namespace importer {

struct CommandLine {
    std::string dataFolder; // empty: the program's own data folder
    bool strict = false;
    std::optional<uint16_t> code;
    std::vector<std::string> paths;
    bool help = false;
};

// The arguments without the program name; empty with a reason on bad ones.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string* error);

std::string helpText();

// "[#####.....] files 3/10  rows 1,234,567  issues 4,000  reading", width characters at most.
std::string progressLine(const Progress& progress, int width);

// 1234567 as "1,234,567".
std::string grouped(int64_t value);

// The first problems the log kept, one a line with file and line, and how
// many more there were.
std::string problemLines(const ParseLog& log);

// The summary's lines of skipped codes and rejected rows by reason.
std::string parseLogText(const ParseLog& log);

std::string summaryText(const ImportSummary& summary, const std::string& dataFolder);

} // namespace importer
