// fake-jquants [--issues N] [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//              [--published YYYY-MM-DD] [--key KEY] [--rate N]
//              [--plan-from YYYY-MM-DD] [--plan-to YYYY-MM-DD]
// --rate: requests a minute before 429 (the plan's); --plan-from/--plan-to:
// the plan's window, the calendar's too (as on the Free plan).
// The local stand-in of the data service as a program, to try velkora-update
// by hand as a user would: it prints its base URL and serves on 127.0.0.1
// until its input ends. A line "publish YYYY-MM-DD" publishes the bars up to
// that day (the next evening).
#include <QCoreApplication>
#include <QDate>

#include <cstdio>
#include <iostream>
#include <string>

#include "tests/support/FakeJQuants.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testsupport::FakeMarketOptions o;
    o.issues = 200;
    o.lastDay = QDate::currentDate();
    o.firstDay = o.lastDay.addYears(-2);
    QByteArray key = "try-key";
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString a = argv[i];
        const QString v = argv[i + 1];
        const QDate date = QDate::fromString(v, Qt::ISODate);
        if (a == "--issues")
            o.issues = v.toInt();
        else if (a == "--from")
            o.firstDay = date;
        else if (a == "--to")
            o.lastDay = date;
        else if (a == "--published")
            o.lastPublished = date;
        else if (a == "--key")
            key = v.toUtf8();
        else if (a == "--rate")
            o.requestsPerMinute = v.toInt();
        else if (a == "--plan-from" || a == "--plan-to") {
            (a == "--plan-from" ? o.planFrom : o.planTo) = date;
            o.calendarInPlan = true;
        }
    }
    if (o.issues < 1 || !o.firstDay.isValid() || !o.lastDay.isValid() || o.firstDay > o.lastDay) {
        std::fprintf(stderr, "usage: fake-jquants [--issues N] [--from D] [--to D] [--published D] [--key KEY] [--rate N] "
                             "[--plan-from D] [--plan-to D]\n");
        return 2;
    }
    o.splitDay = o.lastDay.addDays(-30);
    testsupport::FakeJQuants server(o, key);
    if (!server.start()) {
        std::fprintf(stderr, "fake-jquants: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        const QDate day = QDate::fromString(QString::fromStdString(line).section(' ', 1), Qt::ISODate);
        if (line.rfind("publish ", 0) == 0 && day.isValid()) {
            server.setLastPublished(day);
            std::printf("published up to %s\n", qPrintable(day.toString(Qt::ISODate)));
            std::fflush(stdout);
        }
    }
    return 0;
}
