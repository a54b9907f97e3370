/*
 * Builds company-like names by joining two or three words from fixed lists, and hands each name
 * out at most once per maker, retrying until its CP932 form fits 20 bytes. next draws candidates
 * from compose, converts them with toCp932 only to measure them, and records accepted UTF-8 names
 * in used_.
 */
#include "IssueNames.h"

#include <algorithm>
#include <iterator>

#include "suite/Cp932.h"

namespace demo {

namespace {

const char* const kPlaces[] = {
    "日本", "東洋", "大和", "三和", "北海", "関西", "中央", "新日本", "富士", "昭和", "平和",
    "大同", "太平洋", "東邦", "日東", "旭", "朝日", "信越", "明治", "大正", "高田", "小松",
    "山陽", "九州", "四国", "中部", "東北", "北陸", "静岡", "横浜", "名古屋", "京都", "神戸",
    "広島", "千代田", "第一", "協和", "共栄", "日清", "東亜", "極東", "西日本", "東日本",
    "丸善", "宝", "光", "菱和", "鶴見", "常磐", "瀬戸内", "越後", "阿波", "伊勢", "近江",
};
const char* const kTrades[] = {
    "電機", "製作所", "化学", "工業", "建設", "商事", "物産", "鉄鋼", "薬品", "食品", "製紙",
    "不動産", "銀行", "証券", "運輸", "電工", "精機", "産業", "重工", "紡績", "海運", "電力",
    "ガス", "通信", "興業", "繊維", "製薬", "化成", "硝子", "電線", "倉庫", "開発", "電子",
    "精工", "自動車", "製鋼", "水産", "製菓", "印刷", "陸運", "航空", "百貨店", "商会",
    "技研", "産機", "酒造", "光学", "ゴム", "セメント", "鉱業",
};
const char* const kKana[] = {
    "サンライズ", "アルファ", "テクノ", "ネクスト", "システム", "ソフト", "メディカル",
    "エナジー", "ライフ", "ネット", "データ", "フーズ", "ケミカル", "エンジ", "リテール",
    "ワークス", "デザイン", "マテリアル", "トラスト", "ホーム", "リンク", "ビジョン",
};
const char* const kForeign[] = {
    "アメリカ", "ＵＳ", "ドイツ", "フランス", "英国", "カナダ", "豪州", "シンガポール",
    "香港", "台湾", "韓国", "スイス", "北欧",
};
const char* const kForeignTrades[] = {
    "銀行", "石油", "電信", "製薬", "自動車", "航空機", "鉄鋼", "化学", "保険", "食品",
    "電機", "通信", "ソフト",
};

template <size_t N>
const char* pick(DemoRandom& random, const char* const (&words)[N])
{
    // range is inclusive, so N - 1 is the last index.
    return words[random.range(0, int(N) - 1)];
}

} // namespace

std::string toCp932(const std::string& utf8)
{
    const QByteArray bytes = suite::cp932(utf8.c_str());
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string IssueNames::compose(DemoRandom& random, NameStyle style)
{
    // Foreign names always pair a country with a foreign trade word and skip the domestic
    // patterns.
    if (style == NameStyle::Foreign)
        return std::string(pick(random, kForeign)) + pick(random, kForeignTrades);
    // Six outcomes: cases 0 to 3 take one each and the default takes 4 and 5, so place plus trade
    // comes up one time in three.
    switch (random.range(0, 5)) {
    case 0: return std::string(pick(random, kKana)) + pick(random, kTrades);
    case 1: return std::string(pick(random, kPlaces)) + pick(random, kKana);
    case 2: return std::string(pick(random, kKana)) + pick(random, kKana);
    case 3: return std::string(pick(random, kPlaces)) + pick(random, kTrades) + "ＨＤ";
    default: return std::string(pick(random, kPlaces)) + pick(random, kTrades);
    }
}

std::string IssueNames::next(DemoRandom& random, NameStyle style)
{
    for (int attempt = 0;; ++attempt) {
        std::string name = compose(random, style);
        if (attempt > 20)
            name += std::to_string(attempt % 10); // the word lists ran out
        if (toCp932(name).size() > 20)
            continue;
        if (!used_.insert(name).second)
            continue;
        return name;
    }
}

} // namespace demo
