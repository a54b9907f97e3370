// Reads the rows of a price file after its header into staged rows: every
// check a row goes through (fields, code, date, numbers, a date the file gave
// the issue already), bad rows to the log. A file can be read in two parts at
// once by two of these, each with its own log, and the parts joined in file
// order (see readRows in PriceParsers.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaySet.h"
#include "ImportTypes.h"
#include "InputFormat.h"
#include "StagedRows.h"

namespace importer {

class RowStager {
public:
    // fixed: the one issue of the file, else the code column names each row's
    // issue. Rejects go to log, which must outlive the stager.
    RowStager(const std::string& fileName, const Detected& d, std::optional<uint16_t> fixed, ParseLog& log);

    // Reads the lines of text, which come after linesBefore lines of the file
    // (messages name each row by its line in the file). False when the log
    // stops reading. May be called again for text that follows.
    bool read(std::string_view text, int64_t linesBefore);
    // The line of the file read last.
    int64_t lastLine() const { return lastLine_; }

    // Rows kept are counted into `to` every so often, for another stager's
    // progress reports (read() on another thread).
    void countInto(std::atomic<int64_t>* to) { countInto_ = to; }
    // Progress reports (log.rowsRead) count these rows of another stager too.
    void countWith(const std::atomic<int64_t>* other) { countWith_ = other; }

    // Whether an issue was given a date here that it was given by other too.
    bool sharesDatesWith(const RowStager& other) const;

    // Hands the rows and splits to their issues, after those already in out:
    // every issue the file named gets its series, even one left without rows.
    void handOut(PriceTable& out);

private:
    struct FileIssue {
        uint16_t code = 0;
        DaySet days; // the dates it was given
        std::vector<SplitEvent> splits;
    };
    // What a code's text was found to be: its issue, or none for a code
    // skipped. A file of many issues names them in turn, row after row.
    struct CodeSlot {
        uint64_t key = 0; // codeKey() of the text; 0 = empty
        FileIssue* issue = nullptr;
    };
    static constexpr int kCodeSlotBits = 12;
    static constexpr size_t kCodeSlots = size_t(1) << kCodeSlotBits;
    // The text's bytes and length as one number, 0 for a text too long for it.
    static uint64_t codeKey(std::string_view text);
    // Where the text's finding is kept (null: not kept), in a table where a
    // later text may take the place of an earlier one.
    CodeSlot* codeSlot(std::string_view text);
    FileIssue* issueOf(uint16_t code);
    void reportRows();

    const std::string& fileName_;
    const Detected& d_;
    const std::optional<uint16_t> fixed_;
    ParseLog& log_;
    int last_; // the last column a row must have
    bool adjusted_;
    std::shared_ptr<StagedRows> staged_ = std::make_shared<StagedRows>();
    // By code, sized by the largest code seen, so a file of four-digit codes
    // (or of one issue) keeps its table small.
    std::vector<std::unique_ptr<FileIssue>> byCode_;
    std::vector<CodeSlot> codeSlots_;
    int64_t kept_ = 0;
    int64_t lastLine_ = 0;
    std::atomic<int64_t>* countInto_ = nullptr;
    const std::atomic<int64_t>* countWith_ = nullptr;
};

} // namespace importer
