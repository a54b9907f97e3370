// What the updater's tests share: a run against the local stand-in of the
// data service, and a store read back as plain bytes so two stores can be
// compared issue by issue.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>

#include <string>
#include <vector>

#include "MarketDatabase.h"
#include "UpdateRun.h"
#include "quor/records.h"
#include "tests/support/FakeJQuants.h"

namespace updatetest {

constexpr const char* kKey = "test-key-5f2a9c";

inline int32_t ymd(QDate d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

// Options for a run into `folder` against `server`, quick to retry.
update::UpdateOptions optionsFor(const testsupport::FakeJQuants& server, const QString& folder, QDate today);

int run(const update::UpdateOptions& options, update::UpdateSummary& summary, std::string& error);

// The bars the service serves, as the CSV of many issues the importer reads
// (Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor): what an import of the same days
// stores must equal what the update stores.
QByteArray servedBarsCsv(const testsupport::FakeJQuants& server, QDate from, QDate to);

// An issue's price scale and volume unit and its day, week and month bars.
struct StoredIssue {
    QByteArray scaleAndUnit;
    std::vector<quor::BarRecord> bars[3]; // day, week, month; newest first
};
// Every issue with bars (key -1: the date table as bytes); empty when the
// store does not open.
QMap<int, StoredIssue> storeBars(const QString& storePath);
// The same of a data folder's store, wherever it is (its file or its server).
QMap<int, StoredIssue> folderStoreBars(const QString& folder);
QMap<int, StoredIssue> storeBars(const quorstd::MarketDatabase& db);

// The first difference between two stores' bars, empty when there is none.
// weekVolumeSlack: how far a week's or month's volume may be apart, in its
// unit. Weeks and months that a second run rebuilds come from the first run's
// stored (rounded) day volumes, so their sums may be one unit off the sums of
// the served volumes.
QString storeDifference(const QMap<int, StoredIssue>& a, const QMap<int, StoredIssue>& b, int weekVolumeSlack = 0);

// The whole store file's bytes and the membership files', to tell whether a
// failed run changed anything.
QByteArray folderBytes(const QString& folder);

} // namespace updatetest
