/*
 * Records what the frame would show or call, and builds per-test folders of stub library links.
 * messages() and callLog() are function-local statics shared by the plain-box handler, the
 * exported PQUORMSG procedures and the stubs' log hooks (through logCallC), so one log keeps the
 * order of calls across all of them. A test calls resetRecording, then builds a StubScenario: its
 * constructor links and loads each chosen stub, zeroes the stub's control block, hooks its log,
 * and points loading by name at its folder until the scenario is destroyed.
 */
#include "tests/app/support/FrameTestSupport.h"

#include <QFile>
#include <QLibrary>
#include <cstring>

#include "platform/PlainMessageBox.h"
#include "quor/quormsg.h"
#include "suite/Cp932.h"
#include "suite/SuiteLibrary.h"

#ifndef FRAME_STUB_DIR
#error FRAME_STUB_DIR must name the folder of the stub variants
#endif

namespace frametest {

// Static storage, so messages survive between calls until resetRecording clears them.
std::vector<RecordedMessage>& messages()
{
    static std::vector<RecordedMessage> list;
    return list;
}

QStringList& callLog()
{
    static QStringList log;
    return log;
}

void logCall(const QString& what) { callLog().append(what); }
void logCallC(const char* what) { logCall(QString::fromLatin1(what)); }

// Installs the handler again on each reset, so plain boxes are recorded as function "plain" and
// logged with a "plain: " prefix in the shared order.
void resetRecording()
{
    messages().clear();
    callLog().clear();
    platform::setPlainMessageHandler([](const QString& text) {
        RecordedMessage m;
        m.function = QStringLiteral("plain");
        m.line1 = text;
        messages().push_back(m);
        logCall(QStringLiteral("plain: ") + text);
    });
}

namespace {
// PreventUnloadHint keeps the library loaded after the QLibrary goes out of scope, so the returned
// pointer into its static block stays valid; null when loading or resolving fails.
template <class Block, class Proc>
Block* controlBlock(const QString& path, const char* accessor)
{
    QLibrary library(path);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load())
        return nullptr;
    const auto proc = reinterpret_cast<Proc>(library.resolve(accessor));
    return proc ? proc() : nullptr;
}

// A null pointer becomes "<null>", so a test can tell a null line from an empty one.
QString text(const char* cp932)
{
    return cp932 ? suite::fromCp932(QByteArray(cp932)) : QStringLiteral("<null>");
}
} // namespace

StubScenario::StubScenario(const QString& regVariant, const QString& stdVariant)
{
    const QString stubs = QStringLiteral(FRAME_STUB_DIR);
    if (!regVariant.isEmpty()) {
        const QString target = stubs + QLatin1Char('/') + regVariant + QStringLiteral("/libpquorreg.so");
        QFile::link(target, dir_.path() + QStringLiteral("/libpquorreg.so"));
        reg_ = controlBlock<StubRegControl, StubRegControlBlockProc>(target, "StubRegControlBlock");
        if (reg_) {
            // The library stays loaded across tests, so this clears results and values an earlier
            // scenario left in its block before the log hook is set.
            std::memset(static_cast<void*>(reg_), 0, sizeof(StubRegControl));
            reg_->log = &logCallC;
        }
    }
    if (!stdVariant.isEmpty()) {
        const QString target = stubs + QLatin1Char('/') + stdVariant + QStringLiteral("/libpquorstd.so");
        QFile::link(target, dir_.path() + QStringLiteral("/libpquorstd.so"));
        std_ = controlBlock<StubStdControl, StubStdControlBlockProc>(target, "StubStdControlBlock");
        if (std_) {
            std::memset(static_cast<void*>(std_), 0, sizeof(StubStdControl));
            std_->log = &logCallC;
        }
    }
    suite::setLibraryFolder(dir_.path());
}

StubScenario::~StubScenario() { suite::resetLibraryFolder(); }

// Reuses the entry of the same name if there is one, otherwise appends at valueCount.
void storeValue(StubRegControl* reg, const char* name, int32_t value, bool present, bool failWrite)
{
    StubValue* slot = nullptr;
    for (int i = 0; i < reg->valueCount; ++i)
        if (std::strcmp(reg->values[i].name, name) == 0)
            slot = &reg->values[i];
    if (!slot)
        slot = &reg->values[reg->valueCount++];
    std::strncpy(slot->name, name, sizeof(slot->name) - 1);
    slot->value = value;
    slot->present = present;
    slot->failWrite = failWrite;
}

// Zeroes the tool's entry, then copies at most kSuiteNameLength CP932 bytes: a longer name is cut
// there, a shorter one is padded with zeros.
void setName(quor::SuiteNameTable& table, int tool, const QString& name)
{
    const QByteArray bytes = suite::toCp932(name);
    std::memset(table.Names[tool], 0, quor::kSuiteNameLength);
    std::memcpy(table.Names[tool], bytes.constData(),
                std::min<std::size_t>(bytes.size(), quor::kSuiteNameLength));
}

} // namespace frametest

// The bound procedures of PQUORMSG, recorded instead of shown.

QUOR_API int32_t QuorMessage(const char* caption, const char* line1, const char* line2,
                             const char* line3, int32_t kind, int32_t, int32_t, uint8_t autoMousePos)
{
    using namespace frametest;
    // Keeps all three lines, the kind and autoMousePos, ignores the two unnamed arguments, and
    // returns 0 for every box.
    RecordedMessage m;
    m.function = QStringLiteral("QuorMessage");
    m.caption = text(caption);
    m.line1 = text(line1);
    m.line2 = text(line2);
    m.line3 = text(line3);
    m.kind = kind;
    m.autoMousePos = autoMousePos;
    messages().push_back(m);
    logCall(QStringLiteral("QuorMessage: ") + m.line1);
    return 0;
}

// The library file name is read as Latin-1, unlike the CP932 message lines.
QUOR_API int32_t QuorErrorMessage(const char* libraryFile, int32_t code)
{
    using namespace frametest;
    RecordedMessage m;
    m.function = QStringLiteral("QuorErrorMessage");
    m.library = QString::fromLatin1(libraryFile);
    m.code = code;
    messages().push_back(m);
    logCall(QStringLiteral("QuorErrorMessage: %1 %2").arg(m.library).arg(code));
    return 0;
}

// These two answer 0 without recording or logging anything.
QUOR_API int32_t ShowCregistForm(int32_t, uint16_t*, uint8_t*, const quor::ListDirectory*) { return 0; }
QUOR_API int32_t ShowQuorVersion(const char*, const char*) { return 0; }
