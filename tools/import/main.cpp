// velkora-import [--data DIR] [--strict] [--code CODE] PATH...
// velkora-import [--data DIR] STORE.db
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "DataRoot.h"
#include "ImportCommand.h"
#include "StoreCopy.h"
#include "TerminalText.h"

// A command line that cannot be parsed exits with 2 and the help text; a data folder or store that
// fails below exits with 1, and an import exits with whatever runImport returns.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const auto line = importer::parseCommandLine(arguments, &error);
    if (!line) {
        std::fprintf(stderr, "velkora-import: %s\n\n%s", importer::printableText(error).c_str(),
                     importer::helpText().c_str());
        return 2;
    }
    if (line->help) {
        std::fputs(importer::helpText().c_str(), stdout);
        return 0;
    }
    importer::ImportOptions options;
    // --data wins; otherwise dataRoot() names the folder, and its result may be empty, which is
    // refused just below.
    options.dataFolder = line->dataFolder.empty() ? quorstd::dataRoot() : line->dataFolder;
    if (options.dataFolder.empty()) {
        std::fprintf(stderr, "velkora-import: no data folder; name one with --data\n");
        return 1;
    }
    // A single path that isStoreFile accepts is copied into the data folder rather than imported,
    // so --strict and --code play no part in this mode.
    if (line->paths.size() == 1 && importer::isStoreFile(line->paths[0])) {
        importer::CopySummary copied;
        if (!importer::copyStore(line->paths[0], options.dataFolder, copied, error)) {
            std::fprintf(stderr, "velkora-import: %s\n", importer::printableText(error).c_str());
            return 1;
        }
        std::printf("  copied %d issues (%d with bars) from %s into %s\n", copied.issues, copied.withBars,
                    importer::printableText(line->paths[0]).c_str(), importer::printableText(copied.target).c_str());
        if (!copied.notice.empty())
            std::printf("  %s\n", importer::printableText(copied.notice).c_str());
        return 0;
    }
    options.paths = line->paths;
    options.strict = line->strict;
    options.code = line->code;

    // Progress is drawn only when stderr is a terminal, so redirected output gets no escape
    // sequences.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    // Starting a second in the past lets the first progress call draw at once.
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    if (terminal)
        options.progress = [&](const importer::Progress& p) {
            const auto now = std::chrono::steady_clock::now();
            // Redraws are held to one per 100 ms, except the call with files equal to totalFiles,
            // which always draws so the final count shows.
            if (now - last < std::chrono::milliseconds(100) && p.files != p.totalFiles)
                return;
            last = now;
            struct winsize size {};
            // One column short of the terminal keeps the line from wrapping: 120 columns give 119,
            // and a failed ioctl or a width of 0 gives 79.
            const int width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col ? size.ws_col - 1 : 79;
            // \r goes back to the line's start and \033[K clears what remains, so each redraw
            // overwrites the previous one.
            std::fprintf(stderr, "\r\033[K%s", importer::progressLine(p, width).c_str());
            std::fflush(stderr);
        };
    importer::ImportSummary summary;
    const int status = importer::runImport(options, summary, error);
    if (terminal)
        std::fputs("\r\033[K", stderr);
    // The summary is printed even when the import failed; the error follows on stderr.
    std::fputs(importer::summaryText(summary, options.dataFolder).c_str(), stdout);
    if (status != 0)
        std::fprintf(stderr, "velkora-import: %s\n", importer::printableText(error).c_str());
    return status;
}
