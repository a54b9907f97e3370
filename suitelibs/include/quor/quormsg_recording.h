// The recording PQUORMSG (libpquormsg_recording.so): the same procedures as
// quormsg.h, but no window ever opens; every call is recorded instead, and
// ShowCregistForm answers what a test scripted. Tests link it in place of
// pquormsg, or reach it by name through a library folder whose
// libpquormsg.so links to it (tests/support/LibraryFolder.h).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#if defined(QUOR_BUILDING_LIBRARY)
#define QUOR_RECORDING_API __attribute__((visibility("default")))
#else
#define QUOR_RECORDING_API
#endif

namespace quor::recording {

// One call, its arguments in order:
//   QuorMessage      texts {caption, line1, line2, line3}  numbers {kind, reserved1, reserved2, autoMousePos}
//   QuorErrorMessage texts {libraryFile}                    numbers {code}
//   ShowCregistForm  texts {}                               numbers {tool, listNo, mode, directory Total (-1 = null)}
//   ShowQuorVersion  texts {programPath, title}             numbers {}
// Texts are decoded from CP932; a null pointer is a null QString, "" an empty one.
struct RecordedCall {
    QString procedure;
    QStringList texts;
    std::vector<int64_t> numbers;

    QString describe() const
    {
        QStringList parts;
        for (const QString& t : texts)
            parts << (t.isNull() ? QStringLiteral("null") : QLatin1Char('"') + t + QLatin1Char('"'));
        for (int64_t n : numbers)
            parts << QString::number(n);
        return procedure + QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
    }
};

QUOR_RECORDING_API std::vector<RecordedCall> recordedCalls();
QUOR_RECORDING_API void clearRecordedCalls();

// Queues the answer of the next ShowCregistForm: its result and, when the
// result is 1, the list number and mode it writes back. Without a scripted
// answer the dialog counts as cancelled (result 0, nothing written).
QUOR_RECORDING_API void scriptCregistAnswer(int32_t result, uint16_t listNo, uint8_t mode);
QUOR_RECORDING_API void clearCregistAnswers();

} // namespace quor::recording
