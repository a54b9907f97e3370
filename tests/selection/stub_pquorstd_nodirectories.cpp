// A PQUORSTD that loads but lacks the three directory procedures.
#include "quor/quorstd.h"

QUOR_API int32_t GetQuorFileInfo(const char*, quor::ListFileInfo*) { return 0; }
