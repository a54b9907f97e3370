// Test support for the frame: a recording stand-in for PQUORMSG's bound boxes,
// one call log shared by every recorder, plain boxes captured, and scenario
// folders that combine stub library variants for loading by name.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "tests/app/stubs/StubControl.h"

namespace frametest {

struct RecordedMessage {
    QString function;   // "QuorMessage", "QuorErrorMessage" or "plain"
    QString caption;
    QString line1;
    QString line2;      // "<null>" for a null pointer
    QString line3;
    int kind = 0;
    int autoMousePos = 0;
    QString library;    // QuorErrorMessage
    int code = 0;
};

std::vector<RecordedMessage>& messages();
QStringList& callLog();
void logCall(const QString& what);
// For the stubs' control blocks.
void logCallC(const char* what);
// Clears the messages and the log and captures plain boxes.
void resetRecording();

// A folder holding libpquorreg.so and libpquorstd.so links to the chosen stub
// variants (an empty variant leaves the library out: it cannot be loaded).
// Set as the library folder for loading by name while it lives.
class StubScenario {
public:
    StubScenario(const QString& regVariant, const QString& stdVariant);
    ~StubScenario();
    StubRegControl* reg() const { return reg_; }
    StubStdControl* std() const { return std_; }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    StubRegControl* reg_ = nullptr;
    StubStdControl* std_ = nullptr;
};

// Puts an integer into a stub registry's store.
void storeValue(StubRegControl* reg, const char* name, int32_t value, bool present = true,
                bool failWrite = false);
// A name table entry set from UTF-8 text (CP932 in the table).
void setName(quor::SuiteNameTable& table, int tool, const QString& text);

} // namespace frametest
