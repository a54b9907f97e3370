// The one entry of libvelkora_print.so (PrintService.h).
#include "print/SystemPrintService.h"

extern "C" __attribute__((visibility("default"))) print::PrintService* velkora_make_print_service()
{
    // The build fails if this signature drifts from MakePrintServiceEntry, the type the loader
    // casts the symbol to.
    static_assert(std::is_same_v<decltype(&velkora_make_print_service), print::MakePrintServiceEntry>);
    // No exception crosses the C boundary; a failed construction yields null.
    try {
        return new print::SystemPrintService;
    } catch (...) {
        return nullptr;
    }
}
