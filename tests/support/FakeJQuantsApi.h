// The data service's endpoints over a FakeMarket: a request target
// ("/v2/equities/bars/daily?date=2025-01-06") in, a status and a JSON body out.
// No sockets, no key (the server checks it first), no faults.
//
//   /v2/equities/master[?date=D]                 every issue; without a date, as of the last published day
//                                                (and not refused by the plan)
//   /v2/equities/bars/daily?date=D               every issue's bar of one day ({"data": []} on a day without bars)
//   /v2/equities/bars/daily?code=C[&from=D&to=D] one issue's bars (from/to default to the span within the plan)
//   /v2/equities/bars/daily?code=C&date=D        one issue's bar of one day
//   /v2/markets/calendar[?from=D&to=D]           the calendar within the span
//
// Dates are YYYY-MM-DD, codes four or five characters. Rows come in pages of
// `pageRows` under "data"; a page with more to come carries "pagination_key",
// which only continues the query it came from. Master and bar dates outside
// the plan (and calendar dates, with calendarInPlan) answer 400 with the
// service's message naming the window; an unknown path answers 403.
#pragma once

#include "tests/support/FakeMarket.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

struct ApiAnswer {
    int status = 200;
    QByteArray body;
};

// {"message": text}
QByteArray jsonMessage(const QString& text);

ApiAnswer answerApiRequest(const FakeMarket& market, const QByteArray& target, QDate lastPublished);

} // namespace testsupport
