/*
 * Maps a toolbar button's name to its PNG in the compiled-in icons resource, registering that
 * resource on the first lookup.
 */
#include "app/toolbars/ButtonIcons.h"

#include <QHash>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it runs from this file-scope helper.
static void initIconResource()
{
    Q_INIT_RESOURCE(icons);
}

namespace toolbars {

QIcon buttonIcon(const QString& buttonName)
{
    // The static's initializer calls the registration once, before the first lookup.
    static const bool loaded = (initIconResource(), true);
    Q_UNUSED(loaded);
    static const QHash<QString, QString> files = {
        {"ToolbarButton971", "run"},           {"ToolbarButton972", "speed"},
        {"ToolbarButton973", "exit"},          {"ToolbarButton974", "scroll_forward"},
        {"ToolbarButton976", "step_forward"},  {"ToolbarButton975", "step_back"},
        {"ToolbarButton977", "scroll_backward"}, {"ToolbarButton978", "chart"},
        {"ToolbarButton9710", "register"},     {"ToolbarButton9717", "ranking"},
        {"ToolbarButton9716", "window_switch"},
        {"ToolbarButton9711", "cascade"},      {"ToolbarButton9712", "tile_vertical"},
        {"ToolbarButton9713", "tile_horizontal"}, {"ToolbarButton9714", "close"},
        {"ToolbarButton9715", "print"},
    };
    const auto it = files.find(buttonName);
    // An unknown name gives a null icon; "ToolbarButton978" gives ":/icons/chart.png".
    if (it == files.end())
        return {};
    return QIcon(QStringLiteral(":/icons/%1.png").arg(*it));
}

} // namespace toolbars
