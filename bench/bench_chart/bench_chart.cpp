// bench_chart [DataRoot] [--runs N] [--shot FILE.png] [--code CODE]
// Times a chart request from being handled to the chart window painted, for an
// issue with 1,000 day bars, against the floor of the same window painted with
// an empty chart, the two in turn over N rounds (default 20); prints the
// medians, the median of the rounds' ratios and its spread, and the goal of 100 ms.
// Without a DataRoot a small demo market is generated in a temporary folder.
// With --shot the window of the last request is saved as a PNG.
#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>
#include <set>
#include <cstdio>
#include <string_view>
#include <vector>

#include "DemoMarket.h"
#include "DemoStore.h"
#include "Rounds.h"
#include "chart/ChartReceiver.h"
#include "quor/issuecode.h"
#include "quor/quorreg.h"
#include "quor/quorstd.h"
#include "suite/BoundProcedures.h"
#include "suite/Cp932.h"

namespace {

// Which of the chart views' viewports have painted.
class PaintCounter : public QObject {
public:
    std::set<QObject*> painted;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.insert(watched);
        return false;
    }
};

// Every issue with a full day history, in code order.
std::vector<uint16_t> fullIssues(int wanted)
{
    std::vector<uint16_t> codes;
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    const int firstIssue = quor::codeOrderKey(1301);
    for (const uint16_t code : quor::codesInOrder()) {
        if (int(codes.size()) >= wanted)
            break;
        if (quor::codeOrderKey(code) < firstIssue)
            continue;
        quor::IndexRecord index{};
        uint16_t count = 0;
        if (GetIndexData(code, &index) == 0 && index.DataNo >= 1
            && GetDayKabuDataEx(index.DataNo, bars.data(), &count) == 0 && count == quor::kDayBars)
            codes.push_back(code);
    }
    return codes;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QString root;
    QString shot;
    int runs = 20;
    int wantedCode = -1;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--shot") && i + 1 < args.size())
            shot = args[++i];
        else if (args[i] == QLatin1String("--code") && i + 1 < args.size()) {
            const QByteArray text = args[++i].toLatin1();
            const quor::ParsedCode parsed = quor::parseIssueCode(std::string_view(text.constData(), size_t(text.size())));
            if (parsed.form != quor::CodeForm::Code) {
                std::fprintf(stderr, "bench_chart: %s is no issue code\n", text.constData());
                return 2;
            }
            wantedCode = parsed.code;
        }
        else
            root = args[i];
    }
    QTemporaryDir temp;
    if (root.isEmpty()) {
        root = temp.path() + QStringLiteral("/Velkora");
        demo::DemoOptions options;
        options.issues = 40;
        std::printf("generating a demo market of %d issues in %s\n", options.issues, qPrintable(root));
        if (!demo::generateDemoMarket(root.toStdString(), options))
            return 1;
    }
    const QByteArray path = suite::toCp932(QDir(root).absolutePath());
    if (SetQuorPathOverride(path.constData()) != 0 || demo::openStoreFiles() != 0) {
        std::fprintf(stderr, "bench_chart: cannot open the store in %s\n", qPrintable(root));
        return 1;
    }
    std::vector<uint16_t> codes = fullIssues(2);
    if (wantedCode >= 0)
        codes = {uint16_t(wantedCode), uint16_t(wantedCode)};
    if (codes.size() < 2) {
        std::fprintf(stderr, "bench_chart: fewer than two issues with 1,000 day bars\n");
        return 1;
    }

    int status = 0;
    {
        // A name of its own, so that a running velkora-chart is not disturbed.
        chart::ChartReceiver receiver(std::make_unique<chart::ChartSource>(suite::linkedProcedures().market,
                                                                           QDir(root).absolutePath()),
                                      QStringLiteral("bench_chart %1").arg(QCoreApplication::applicationPid()));
        PaintCounter counter;
        bool watching = false;
        const auto paintedAfter = [&](const std::function<void()>& act) {
            if (receiver.window() && !watching) {
                for (QChartView* v : receiver.window()->findChildren<QChartView*>())
                    v->viewport()->installEventFilter(&counter);
                watching = true;
            }
            if (receiver.window())
                receiver.window()->hide();
            QCoreApplication::processEvents();
            counter.painted.clear();
            QElapsedTimer clock;
            clock.start();
            act();
            if (!watching)
                for (QChartView* v : receiver.window()->findChildren<QChartView*>())
                    v->viewport()->installEventFilter(&counter), watching = true;
            // Both chart views painted; bounded so that a window that never
            // paints ends the benchmark instead of hanging it.
            while (counter.painted.size() < 2 && clock.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return clock.nsecsElapsed() / 1e6;
        };
        const auto request = [&](uint16_t code) {
            return receiver.handleMessage(6422, chart::encodeChartWParam(5), chart::encodeChartLParam(1, code));
        };

        // As velkora-chart does once its loop runs.
        QElapsedTimer warming;
        warming.start();
        receiver.window()->warmUp();
        const double warmUp = warming.nsecsElapsed() / 1e6;
        const double first = paintedAfter([&] { request(codes[0]); });
        const size_t barCount = receiver.window()->bars().size();
        std::vector<double> charts, floors;
        for (int r = 0; r < runs; ++r) {
            charts.push_back(paintedAfter([&] { request(codes[size_t(r % 2)]); }));
            floors.push_back(paintedAfter([&] {
                receiver.window()->showIssue(chart::ChartIssue{});
                receiver.window()->show();
            }));
        }
        const bench::Comparison compared{floors, charts};
        const double chartMs = compared.subjectFigures().median;
        const quor::CodeText shown0 = quor::codeChars(codes[0]), shown1 = quor::codeChars(codes[1]);
        std::printf("bars per chart: %zu (day bars), codes %.4s and %.4s\n", barCount, shown0.data(), shown1.data());
        std::printf("warm-up at the start (unseen sample chart): %.1f ms\n", warmUp);
        std::printf("first request (window never shown before): %.1f ms\n", first);
        bench::printComparison("request to painted against the empty chart", compared, "ms", "chart", "empty chart");
        std::printf("goal 100 ms: %s\n", chartMs <= 100 ? "met" : "missed");
        bench::printResult("chart-request", compared, bench::Goal::atMost(2), "ms");

        if (!shot.isEmpty()) {
            request(codes[0]);
            QCoreApplication::processEvents();
            if (!receiver.window()->grab().save(shot)) {
                std::fprintf(stderr, "bench_chart: cannot write %s\n", qPrintable(shot));
                status = 1;
            }
        }
    }
    demo::closeStoreFiles();
    return status;
}
