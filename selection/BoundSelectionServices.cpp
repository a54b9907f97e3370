/*
 * Fills the selection dialog's service table from the bound market-data procedures and the two
 * message functions; ending the program exits with a failure status.
 */
#include <cstdlib>

#include "quor/quormsg.h"
#include "selection/SelectionContext.h"
#include "suite/BoundProcedures.h"

namespace selection {

SelectionServices boundSelectionServices(const suite::MarketDataProcedures& procedures)
{
    SelectionServices s;
    s.getIndexData = procedures.GetIndexData;
    s.getQuorFileInfo = procedures.GetQuorFileInfo;
    s.quorMessage = &QuorMessage;
    s.quorErrorMessage = &QuorErrorMessage;
    s.endProgram = [] { std::exit(EXIT_FAILURE); };
    return s;
}

} // namespace selection
