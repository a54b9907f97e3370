// PQUORMSG for tests: records every call and never shows a window.
#include "quor/quormsg.h"
#include "quor/quormsg_recording.h"

#include "suitelibs/pquormsg/SuiteText.h"

#include <deque>
#include <mutex>

using quor::recording::RecordedCall;

namespace {

// One scripted reply for ShowCregistForm: the value it returns, plus the list number and mode it
// writes back, but only when result is 1.
struct CregistAnswer {
    int32_t result;
    uint16_t listNo;
    uint8_t mode;
};

// A single mutex guards both the call log and the answer queue, so tests may record and script
// from several threads.
struct Recorder {
    std::mutex mutex;
    std::vector<RecordedCall> calls;
    std::deque<CregistAnswer> answers;
};

// The function-local static is built on first use, and every function in this file reaches the
// same instance through it.
Recorder& recorder()
{
    static Recorder r;
    return r;
}

void record(RecordedCall call)
{
    std::lock_guard lock(recorder().mutex);
    recorder().calls.push_back(std::move(call));
}

} // namespace

namespace quor::recording {

// Returns a copy taken under the lock, so the caller can inspect it while other threads keep
// recording.
std::vector<RecordedCall> recordedCalls()
{
    std::lock_guard lock(recorder().mutex);
    return recorder().calls;
}

void clearRecordedCalls()
{
    std::lock_guard lock(recorder().mutex);
    recorder().calls.clear();
}

// Answers are used first in, first out, one for each ShowCregistForm call.
void scriptCregistAnswer(int32_t result, uint16_t listNo, uint8_t mode)
{
    std::lock_guard lock(recorder().mutex);
    recorder().answers.push_back({result, listNo, mode});
}

void clearCregistAnswers()
{
    std::lock_guard lock(recorder().mutex);
    recorder().answers.clear();
}

} // namespace quor::recording

QUOR_API int32_t QuorMessage(const char* caption, const char* line1, const char* line2, const char* line3,
                             int32_t kind, int32_t reserved1, int32_t reserved2, uint8_t autoMousePos)
{
    using quormsg::fromCp932;
    // Records the four texts decoded from CP932 and the four numbers, then reports 0.
    record({QStringLiteral("QuorMessage"),
            {fromCp932(caption), fromCp932(line1), fromCp932(line2), fromCp932(line3)},
            {kind, reserved1, reserved2, autoMousePos}});
    return 0;
}

QUOR_API int32_t QuorErrorMessage(const char* libraryFile, int32_t code)
{
    record({QStringLiteral("QuorErrorMessage"), {quormsg::fromCp932(libraryFile)}, {code}});
    return 0;
}

QUOR_API int32_t ShowCregistForm(int32_t tool, uint16_t* listNo, uint8_t* mode, const quor::ListDirectory* directory)
{
    // Null pointers are recorded as -1. For example, listNo pointing at 3 with a null mode and a
    // null directory records {tool, 3, -1, -1}.
    record({QStringLiteral("ShowCregistForm"),
            {},
            {tool, listNo ? *listNo : -1, mode ? *mode : -1, directory ? int64_t(directory->Total) : -1}});
    // The lock is taken only after record() has returned, because record() locks the same
    // non-recursive mutex.
    std::lock_guard lock(recorder().mutex);
    auto& answers = recorder().answers;
    // With no scripted answer, the call returns 0 and leaves *listNo and *mode unchanged.
    if (answers.empty())
        return 0;
    const auto answer = answers.front();
    answers.pop_front();
    // Any other result is returned without writing the outputs, and nothing is written when either
    // pointer is null.
    if (answer.result == 1 && listNo && mode) {
        *listNo = answer.listNo;
        *mode = answer.mode;
    }
    return answer.result;
}

QUOR_API int32_t ShowQuorVersion(const char* programPath, const char* title)
{
    record({QStringLiteral("ShowQuorVersion"), {quormsg::fromCp932(programPath), quormsg::fromCp932(title)}, {}});
    return 0;
}
