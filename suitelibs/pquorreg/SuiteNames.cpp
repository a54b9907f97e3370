/*
 * Maps suite tool numbers to registry key paths and to window and lock names. keyPathForTool gives
 * the common key for 255, a named key for 5, "Tool<n>" for any other tool from 0 below
 * quor::kSuiteTools, and nothing otherwise. toolName has fixed names for tools 0 and 5 and a
 * numbered name for the rest.
 */
#include "suitelibs/pquorreg/SuiteNames.h"

#include "quor/records.h"

namespace quorreg {

std::optional<QString> keyPathForTool(int tool)
{
    if (tool == kCommonKeyTool)
        return QStringLiteral("Software\\Velkora\\Common");
    if (tool == kKabukaTool)
        return QStringLiteral("Software\\Velkora\\Kabuka");
    if (tool >= 0 && tool < quor::kSuiteTools)
        return QStringLiteral("Software\\Velkora\\Tool%1").arg(tool);
    return std::nullopt;
}

QString toolName(int tool)
{
    switch (tool) {
    case 0:
        return QStringLiteral("メニュー Velkora 1");
    case kKabukaTool:
        return QStringLiteral("株価一覧 Velkora 1");
    default:
        return QStringLiteral("Velkora Tool %1").arg(tool);
    }
}

} // namespace quorreg
