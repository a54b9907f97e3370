// The registry store's INI text, shared with the suite's other tools: any
// bytes parse, write back unchanged, and take a change of ours.
#include <QByteArray>
#include <QStringList>

#include "suitelibs/pquorreg/Cp932.h"
#include "suitelibs/pquorreg/IniFormat.h"

using quorreg::IniDocument;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniDocument doc = IniDocument::parse(bytes);
    // Every line is kept as read; only a missing last line end is added.
    const QByteArray kept = bytes.isEmpty() || bytes.endsWith('\n') ? bytes : bytes + '\n';
    if (doc.serialize() != kept)
        __builtin_trap();
    const QStringList keys = doc.keyPaths();
    for (const QString& key : keys) {
        doc.value(key, QStringLiteral("MarketNo"));
        quorreg::toCp932(key);
    }
    quorreg::fromCp932(bytes.constData()); // up to the first zero byte, as a C text

    // A change of ours reads back; the other lines stay readable.
    const QString key = QStringLiteral("Software\\Velkora\\Kabuka");
    doc.setValue(key, QStringLiteral("Step"), QStringLiteral("7\n[x]"));
    const IniDocument again = IniDocument::parse(doc.serialize());
    if (again.value(key, QStringLiteral("Step")) != QStringLiteral("7\n[x]"))
        __builtin_trap();
    if (!keys.isEmpty())
        doc.removeKey(keys.first());
    doc.serialize();
    return 0;
}
