/*
 * Reads and writes each toolbar's placement as text values through the optional registry
 * procedures, and each helper quietly does nothing when its procedure is null. storeLayout takes
 * the docks' current layout and rewrites every toolbar's sub-key inside one RegistryUpdate.
 * loadLayout lays the stored values over the current layout and passes the result to setLayout
 * only when at least one toolbar had a "Rev", so the docks pack it. readPlacement is the shared
 * parser: every number goes through decimalValue, and a missing or malformed value keeps the base
 * value.
 */
#include "app/toolbars/ToolbarLayoutStore.h"

#include <QString>
#include <QToolBar>

#include "app/toolbars/ToolbarDocks.h"

namespace toolbars {

namespace {

// The text starts as null, so a missing procedure, or one that leaves the pointer unset, yields
// null. decimalValue and the "Rev" checks treat null as a missing value.
const char* readValue(const QByteArray& key, const char* name, const RegistryAccess& registry)
{
    if (!registry.readString)
        return nullptr;
    const char* text = nullptr;
    registry.readString(key.constData(), name, &text);
    return text;
}

void readInt(const QByteArray& key, const char* name, const RegistryAccess& registry, int* target)
{
    if (std::optional<int> v = decimalValue(readValue(key, name, registry)))
        *target = *v;
}

// Any nonzero number counts as true, so "2" gives true. On a missing or malformed value the target
// is left unchanged.
void readFlag(const QByteArray& key, const char* name, const RegistryAccess& registry, bool* target)
{
    if (std::optional<int> v = decimalValue(readValue(key, name, registry)))
        *target = *v != 0;
}

void writeValue(const QByteArray& key, const char* name, const QByteArray& text,
                const RegistryAccess& registry)
{
    if (registry.writeString)
        registry.writeString(key.constData(), name, text.constData());
}

} // namespace

// end_ is set only when beginUpdate succeeds, so the destructor calls endUpdate once and only to
// close an update that was begun.
RegistryUpdate::RegistryUpdate(const RegistryAccess& registry)
{
    if (registry.beginUpdate && registry.endUpdate && registry.beginUpdate())
        end_ = registry.endUpdate;
}

RegistryUpdate::~RegistryUpdate()
{
    if (end_)
        end_();
}

QByteArray subKey(const QByteArray& key, const QByteArray& name)
{
    return key + '\\' + name;
}

// Null and empty text give nullopt. toInt with base 10 fails on text such as "12x" and on values
// outside int, so "-5" gives -5 and "12x" gives nothing.
std::optional<int> decimalValue(const char* text)
{
    if (!text || !*text)
        return std::nullopt;
    bool ok = false;
    const int v = QByteArray(text).toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<ToolbarPlacement> readPlacement(const QByteArray& toolbarKey, ToolbarPlacement base,
                                              const RegistryAccess& registry)
{
    const char* rev = readValue(toolbarKey, "Rev", registry);
    // Only the presence of "Rev" is checked, not its value.
    if (!rev || !*rev)
        return std::nullopt;
    ToolbarPlacement p = base;
    DockSide side = p.dock;
    // Text naming no dock keeps the base dock.
    if (const char* dock = readValue(toolbarKey, "DockedTo", registry); dock && dockFromName(QString::fromLatin1(dock), &side))
        p.dock = side;
    readFlag(toolbarKey, "Floating", registry, &p.floating);
    readInt(toolbarKey, "DockRow", registry, &p.row);
    readInt(toolbarKey, "DockPos", registry, &p.pos);
    readFlag(toolbarKey, "Visible", registry, &p.visible);
    // The float values are read even for a docked toolbar. Negative sizes are clamped, so a width
    // of "-30" becomes 0.
    int left = p.floatRect.x(), top = p.floatRect.y();
    int width = p.floatRect.width(), height = p.floatRect.height();
    readInt(toolbarKey, "FloatLeft", registry, &left);
    readInt(toolbarKey, "FloatTop", registry, &top);
    readInt(toolbarKey, "FloatWidth", registry, &width);
    readInt(toolbarKey, "FloatHeight", registry, &height);
    p.floatRect = QRect(left, top, std::max(0, width), std::max(0, height));
    // A negative row becomes 0. pos is not clamped here; packLayout moves it later.
    if (p.row < 0)
        p.row = 0;
    return p;
}

void writePlacement(const QByteArray& toolbarKey, const ToolbarPlacement& p, const RegistryAccess& registry)
{
    // Deleting first drops old values, such as the Float ones of a toolbar that is now docked. The
    // Float values are written only while floating, so a docked toolbar that is reloaded keeps its
    // base floatRect.
    if (registry.deleteKey)
        registry.deleteKey(toolbarKey.constData());
    writeValue(toolbarKey, "Rev", kLayoutRevision, registry);
    writeValue(toolbarKey, "DockedTo", dockName(p.dock).toLatin1(), registry);
    writeValue(toolbarKey, "Floating", p.floating ? "1" : "0", registry);
    writeValue(toolbarKey, "DockRow", QByteArray::number(p.row), registry);
    writeValue(toolbarKey, "DockPos", QByteArray::number(p.pos), registry);
    writeValue(toolbarKey, "Visible", p.visible ? "1" : "0", registry);
    if (p.floating) {
        writeValue(toolbarKey, "FloatLeft", QByteArray::number(p.floatRect.x()), registry);
        writeValue(toolbarKey, "FloatTop", QByteArray::number(p.floatRect.y()), registry);
        writeValue(toolbarKey, "FloatWidth", QByteArray::number(p.floatRect.width()), registry);
        writeValue(toolbarKey, "FloatHeight", QByteArray::number(p.floatRect.height()), registry);
    }
}

void storeLayout(const ToolbarDocks& docks, const QByteArray& key, const RegistryAccess& registry)
{
    // The update lives across the whole loop, so every toolbar's sub-key is written inside it.
    const RegistryUpdate update(registry);
    for (const ToolbarPlacement& p : docks.layout())
        writePlacement(subKey(key, p.name.toLatin1()), p, registry);
}

bool layoutStored(const ToolbarDocks& docks, const QByteArray& key, const RegistryAccess& registry)
{
    // Only the docks' own toolbars are looked up; sub-keys with other names are ignored.
    for (const QToolBar* toolbar : docks.toolbars()) {
        const char* rev = readValue(subKey(key, toolbar->objectName().toLatin1()), "Rev", registry);
        if (rev && *rev)
            return true;
    }
    return false;
}

bool loadLayout(ToolbarDocks& docks, const QByteArray& key, const RegistryAccess& registry)
{
    // Starting from the current layout lets toolbars with no stored data keep their places.
    ToolbarLayout layout = docks.layout();
    bool any = false;
    for (ToolbarPlacement& p : layout) {
        if (std::optional<ToolbarPlacement> stored = readPlacement(subKey(key, p.name.toLatin1()), p, registry)) {
            p = *stored;
            any = true;
        }
    }
    if (any)
        docks.setLayout(layout);
    return any;
}

} // namespace toolbars
