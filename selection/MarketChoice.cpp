/*
 * Decides which codes each market check box admits by looking the code up in the per-market flag
 * tables of the startup data; the Tokyo boxes also take margin issues, picked out by their
 * attribute. choiceAdmits ORs the chosen boxes, and marketCaption joins the chosen names into the
 * list caption.
 */
#include "selection/MarketChoice.h"

#include <cstdlib>

#include "quor/issuecode.h"

namespace selection {

namespace {

// True for a code flagged in ToshinTable whose attribute is negative with a magnitude in
// `magnitudes`. An attribute of -11, for example, gives 11, so it admits the code to 東証１部 and 東証全
// but not to 東証２部.
bool marginIssueOf(int code, const market::StartupTables& tables, std::initializer_list<int> magnitudes)
{
    if (!tables.markets.ToshinTable[code])
        return false;
    const int a = tables.attributes[code];
    if (a >= 0)
        return false;
    const int m = std::abs(a);
    for (int wanted : magnitudes)
        if (m == wanted)
            return true;
    return false;
}

} // namespace

bool marketAdmits(int index, int code, const market::StartupTables& tables)
{
    if (!quor::isHeldCode(code)) // 10000 is the empty slot, never a member
        return false;
    const market::MarketTables& m = tables.markets;
    // Only 東証全, 東証１部 and 東証２部 add margin issues; the other boxes are plain table lookups, and an
    // index outside 0..9 admits nothing.
    switch (index) {
    case MarketToshoAll:
        return m.Tosyo1Table[code] || m.Tosyo2Table[code] || m.GaikokTable[code]
               || marginIssueOf(code, tables, {1, 2, 3, 11, 12, 13});
    case MarketTosho1:
        return m.Tosyo1Table[code] || marginIssueOf(code, tables, {1, 11});
    case MarketTosho2:
        return m.Tosyo2Table[code] || marginIssueOf(code, tables, {4, 14});
    case MarketDaisho:
        return m.DaisyoTable[code] != 0;
    case MarketShinyo:
        return m.ToshinTable[code] != 0;
    case MarketMeisho:
        return m.MeisyoTable[code] != 0;
    case MarketJasdaq:
        return m.TentouTable[code] != 0;
    case MarketGaikoku:
        return m.GaikokTable[code] != 0;
    case MarketMothers:
        return m.MothersTable[code] != 0;
    case MarketHercules:
        return m.NasdaqjTable[code] != 0;
    default:
        return false;
    }
}

bool choiceAdmits(const MarketChoice& choice, int code, const market::StartupTables& tables)
{
    for (int i = 0; i < kMarketCount; ++i)
        if (choice[i] && marketAdmits(i, code, tables))
            return true;
    return false;
}

QString marketCaption(const MarketChoice& choice)
{
    struct Name {
        int index;
        const char* text;
    };
    static const Name names[] = {{MarketTosho1, "東証１部銘柄"}, {MarketTosho2, "東証２部銘柄"},
                                 {MarketDaisho, "大証銘柄"},     {MarketShinyo, "東証信用銘柄"},
                                 {MarketMothers, "東証マザ"},    {MarketMeisho, "名証銘柄"},
                                 {MarketHercules, "ＨＣ銘柄"},   {MarketJasdaq, "ＪＱ銘柄"},
                                 {MarketGaikoku, "外国銘柄"}};
    QString caption;
    if (choice[MarketToshoAll])
        caption = QString::fromUtf8("東証全");
    // Names follow this array's order, not index order, so マザ comes before 名証. With only 東証１部 and
    // 大証 chosen, the loop builds ".東証１部銘柄.大証銘柄", and the leading dot is cut below.
    for (const Name& name : names)
        if (choice[name.index])
            caption += QLatin1Char('.') + QString::fromUtf8(name.text);
    if (caption.startsWith(QLatin1Char('.')))
        caption.remove(0, 1);
    return caption;
}

} // namespace selection
