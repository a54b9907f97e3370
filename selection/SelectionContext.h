// What the selection dialog reads and writes, handed over by the frame: the
// settings, the start-up tables, the suite state, the frame's request and
// caption, the run's sibling lists, and the suite procedures it calls.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>

#include "state/AppSettings.h"
#include "state/SuiteState.h"
#include "market/StartupTables.h"
#include "quor/records.h"
#include "selection/DisplayRequest.h"
#include "selection/ListDirectoryOps.h"
#include "selection/RecommendedLists.h"
#include "selection/RequestBuilder.h"

namespace suite {
struct MarketDataProcedures;
}

namespace selection {

struct SelectionServices {
    GetIndexDataFn getIndexData;
    std::function<int32_t(const char* path, quor::ListFileInfo* info)> getQuorFileInfo;
    std::function<int32_t(const char* caption, const char* line1, const char* line2, const char* line3,
                          int32_t kind, int32_t reserved1, int32_t reserved2, uint8_t autoMousePos)>
        quorMessage;
    std::function<int32_t(const char* libraryFile, int32_t code)> quorErrorMessage;
    // Ends the program (the holdings and registration directories cannot do
    // without the market-data library). Returns only in tests.
    std::function<void()> endProgram;
};

// The bound procedures of the frame, the suite's message boxes, and an end of
// the program by exit(). Needs PQUORMSG (or its recording stand-in) at link time.
SelectionServices boundSelectionServices(const suite::MarketDataProcedures& procedures);

struct SelectionContext {
    app::AppSettings& settings;
    const market::StartupTables& tables;
    const app::SuiteState& suite;
    DisplayRequest& request;
    QByteArray& listCaption; // CP932, as the frame keeps it
    RecommendedLists& recommended;
    SiblingDirectories& directories;
    SelectionServices services;
};

} // namespace selection
