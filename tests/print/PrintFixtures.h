// Small list grids and a recording printer for the print tests.
#pragma once

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringEncoder>
#include <memory>
#include <vector>

#include "listwin/GridColumns.h"
#include "listwin/GridLayout.h"
#include "listwin/StringGrid.h"
#include "print/PrintDevice.h"

namespace printtest {

// Runs a tool (poppler's, to read a PDF back); the wait only bounds a hang.
inline QByteArray runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return "failed: " + p.readAllStandardError();
    return p.readAllStandardOutput();
}

inline QByteArray cp932(const QString& text)
{
    QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

// A list grid as a list window sets it up (small font): the 17 columns, the
// header row and dataRows rows; row r shows code 1000 + r and name "銘柄r".
inline std::unique_ptr<listwin::StringGrid> makeListGrid(int dataRows)
{
    auto grid = std::make_unique<listwin::StringGrid>();
    const listwin::GridMetrics m = listwin::gridMetrics(0);
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSize(m.fontPointSize);
    grid->setFont(font);
    grid->setDefaultRowHeight(m.defaultRowHeight);
    grid->setDefaultColWidth(m.defaultColWidth);
    grid->setRowCount(dataRows + 1);
    grid->setColCount(listwin::kGridColumns);
    for (int c = 0; c < listwin::kGridColumns; ++c) {
        grid->setColWidths(c, listwin::columnWidth(0, c));
        grid->setCells(c, 0, listwin::headerText(c, 1));
    }
    for (int r = 1; r <= dataRows; ++r) {
        using namespace listwin;
        grid->setCells(ColPeriodHighMonth, r, " 3");
        grid->setCells(ColPeriodHigh, r, "  1200");
        grid->setCells(ColCode, r, QByteArray::number(1000 + r));
        grid->setCells(ColMark, r, cp932(QStringLiteral("東1")));
        grid->setCells(ColName, r, cp932(QStringLiteral("銘柄%1").arg(r)));
        grid->setCells(ColClose, r, "  1100");
        grid->setCells(ColChange, r, "   +10");
        grid->setCells(ColVolumeChange, r, "    -5");
        grid->setCells(ColHighLowFlag, r, "0");
        grid->setCells(ColCloseFlag, r, "0");
    }
    return grid;
}

inline int widthSum(const listwin::StringGrid& grid)
{
    int sum = 0;
    for (int c = 0; c <= listwin::ColHighLowFlag; ++c)
        sum += std::max(0, grid.ColWidths(c));
    return sum;
}

// A printer of fixed metrics whose pages are images; it records the printed
// page numbers.
class FakeDevice : public print::PrintDevice {
public:
    int dpi = 254; // 10 pixels to the millimetre
    QSize portraitPage{676, 672};
    bool portrait = true;
    bool failAtPage = false; // beginPage fails
    QList<int> printed;
    std::vector<QImage> pages;
    int printsBegun = 0;
    int printsEnded = 0;
    int printsAborted = 0;

    QString displayName() const override { return QStringLiteral("Fake printer"); }
    bool isPortrait() const override { return portrait; }
    void setPortrait(bool p) override { portrait = p; }
    int dpiX() const override { return dpi; }
    int dpiY() const override { return dpi; }
    QSize pageSize() const override { return portrait ? portraitPage : portraitPage.transposed(); }
    bool beginPrint(const QString&) override
    {
        ++printsBegun;
        return true;
    }
    QPainter* beginPage(int number) override
    {
        if (failAtPage)
            return nullptr;
        printed.append(number);
        pages.emplace_back(pageSize(), QImage::Format_RGB32);
        pages.back().fill(Qt::white);
        painter_.begin(&pages.back());
        return &painter_;
    }
    bool endPage() override { return painter_.end(); }
    bool endPrint() override
    {
        ++printsEnded;
        return true;
    }
    void abortPrint() override { ++printsAborted; }
    QString errorString() const override { return failAtPage ? QStringLiteral("printer gone") : QString(); }

private:
    QPainter painter_;
};

} // namespace printtest
