// Writes a whole market into the store on a PostgreSQL server in one
// transaction (PostgresSchema.h): the old market's rows are deleted and the
// new ones copied in binary, the checksums and the market's generation
// written, and the commit puts it in place. MVCC keeps every reader on the
// market its snapshot holds. The writer makes the schema on an empty
// database and upgrades an older one once, in the same transaction (and says
// so in notice()); a newer one it leaves alone.
#pragma once

#include <string>
#include <vector>

#include "MarketStoreWriter.h"
#include "PgConnection.h"

namespace marketfiles {

// Why a connection to the store's server `server` failed with `code`: the
// store's words for the code (suite/StoreErrorText.h) and libpq's reason.
std::string serverRefusal(int code, const std::string& server, const quorstd::pg::Connection& conn);

class PostgresStoreWriter final : public MarketStoreWriter {
public:
    // Connects, makes or checks the schema, and begins the transaction with
    // the old market deleted in it.
    bool begin(const std::string& conninfo, bool imported);

    bool addDates(int period, const std::vector<int32_t>& newestFirst) override;
    bool addBands(int bandSet, const std::vector<Band>& bands) override;
    bool addSpecialWidth(uint16_t code, uint16_t width) override;
    bool addBars(int16_t dataNo, int period, const quor::BarRecord* newestFirst, size_t count) override;
    bool addIssue(const StoreIssue& issue) override;
    bool finish() override;
    bool putInPlace() override;

private:
    // Rows in COPY's binary form.
    class CopyRows {
    public:
        CopyRows();
        void row(int16_t fields);
        void integer(int64_t value);
        void bytes(const void* data, size_t count);
        void end();
        std::string& data() { return data_; }

    private:
        void raw32(int32_t value);
        std::string data_;
    };

    bool failWith(const std::string& what);
    bool copyTable(const char* copySql, CopyRows& rows);
    bool flushBars(bool last);

    quorstd::pg::Connection conn_;
    std::string server_;
    bool imported_ = false;
    CopyRows bars_;
    CopyRows issues_, dates_, bands_, specials_;
};

} // namespace marketfiles
