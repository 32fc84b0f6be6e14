// These test the engine's order of texts against ICU's own sort keys (through QCollator) in
// many locales, on texts drawn at random from each locale's letters, contractions and marks:
// the same order, equal ranks exactly for texts whose keys are equal, on one thread (fewer than
// 20,000 texts) and on two.
#include "TextOrderCheck.h"

#include "text/TextColumn.h"

#include <QLocale>

#include <string>
#include <vector>

namespace {

struct LocaleCase {
    const char* name;
    std::vector<std::string> pieces;  // The locale's own pieces go beside the common ones.
};

// Every locale's texts draw on these pieces too: ASCII letters and digits, spaces and
// punctuation (variable characters the collator does not ignore), case, Latin accents composed
// and decomposed, a few other scripts, a character beyond 16 bits, Windows-1252 bytes.
const std::vector<std::string> kCommon{"a", "A", "b",         "e", "o",    "z",    " ", "-", "'",  "1",
                                       "9", "é", "e\xCC\x81", "ß", "\xE9", "\x9A", "Ω", "д", "李", "\xF0\x9D\x94\xB8"};

const std::vector<LocaleCase> kLocales{
    // Thai has prevowels written before the consonant they follow, tone marks and signs.
    {"th_TH", {"ก", "ข", "ค", "ง", "จ", "ด", "น", "บ", "ม", "ร", "ล", "ส", "อ", "เ", "แ", "โ",
               "ใ", "ไ", "ะ", "า", "ิ",  "ี",  "ุ",  "ู",  "ั",  "็",  "่",  "้",  "๊",  "์",  "ๆ", "ฯ"}},
    // Hungarian has double letters and their doubled forms, which expand (ccs = cs + cs).
    {"hu_HU", {"c", "cs", "Cs", "CS",  "ccs", "d",  "dz",  "dzs", "g",  "gy",  "Gy", "ggy", "l", "ly", "lly", "n", "ny", "nny",
               "s", "sz", "Sz", "ssz", "t",   "ty", "tty", "z",   "zs", "zzs", "y",  "á",   "ö", "ő",  "ü",   "ű", "ó"}},
    {"sk_SK", {"c", "h", "ch", "Ch", "CH", "cH", "ä", "a\xCC\x88", "ô", "o\xCC\x82", "č",
               "ď", "ľ", "ĺ",  "ň",  "ŕ",  "š",  "ť", "ž",         "á", "d",         "o"}},
    // Lithuanian sorts y with i, and has the letters with ogonek and dot.
    {"lt_LT", {"i", "I", "y", "Y", "į", "ū", "ų", "č", "š", "ž", "ė", "ę", "ą", "c", "h", "ch", "s", "u", "i\xCC\x87"}},
    // Japanese has hiragana and katakana, voiced and half-voiced (composed and apart), small
    // kana, the prolonged sound and iteration marks, and half-width forms.
    {"ja_JP", {"あ", "か",
               "が", "か\xE3\x82\x99",
               "き", "く",
               "さ", "し",
               "じ", "つ",
               "っ", "て",
               "と", "な",
               "は", "ば",
               "ぱ", "は\xE3\x82\x9A",
               "や", "ゃ",
               "よ", "ょ",
               "ん", "ア",
               "カ", "ガ",
               "キ", "ツ",
               "ッ", "ハ",
               "バ", "パ",
               "ャ", "ョ",
               "ン", "ー",
               "ゝ", "ゞ",
               "ヽ", "ヾ",
               "ｶ",  "ｰ",
               "日", "本"}},
    {"cs_CZ", {"c", "h", "ch", "Ch", "č", "ř", "š", "ž", "ů", "ě"}},
    {"da_DK", {"a", "aa", "Aa", "AA", "å", "æ", "ø", "ä", "ö", "ü"}},
    {"sv_SE", {"å", "ä", "ö", "Å", "Ä", "Ö", "a\xCC\x8A", "æ", "ø", "ü", "w", "v"}},
    {"de_DE", {"ä", "ö", "ü", "Ä", "a\xCC\x88", "ss", "ae", "ue"}},
    {"es_ES", {"n", "ñ", "Ñ", "n\xCC\x83", "ll", "ch", "rr"}},
    {"ca_ES", {"l", "l·l", "L·L", "·", "ç", "à"}},
    // Vietnamese has the letters that follow their base, and the marks a syllable stacks.
    {"vi_VN", {"a", "ă", "â", "ê", "ô", "ơ", "ư", "đ", "ầ", "ậ", "a\xCC\x86", "o\xCC\x9B", "\xCC\x80", "\xCC\x89", "\xCC\xA3"}},
    {"pl_PL", {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż", "Ł"}},
    {"tr_TR", {"i", "I", "ı", "İ", "ç", "ğ", "ş", "ö", "ü"}},
    {"ru_RU", {"а", "б", "е", "ё", "е\xCC\x88", "и", "й", "и\xCC\x86", "ъ", "ь", "я", "Я"}},
    {"ko_KR", {"가", "각", "나", "한", "국", "\xE1\x84\x80", "\xE1\x85\xA1", "\xE1\x86\xA8"}},
    {"zh_CN", {"中", "文", "李", "王", "张", "一", "二"}},
    {"fr_CA", {"é", "è", "ê", "ë", "e\xCC\x80", "c", "ç", "o", "ô", "œ"}},
    {"en_US", {"ae", "æ", "Æ", "ö", "ø", "ð", "þ", "\xCC\x88", "\xC2\xAD", "\xE2\x80\x8B"}},
    {"C", {"ä", "Ä", "a\xCC\x88"}},
};

class TextCollationTest : public ::testing::TestWithParam<LocaleCase> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().name))); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    std::vector<std::string> Pieces() const
    {
        std::vector<std::string> pieces = GetParam().pieces;
        pieces.insert(pieces.end(), kCommon.begin(), kCommon.end());
        return pieces;
    }
};

TEST_P(TextCollationTest, OrdersAsTheCollatorsSortKeysDo)
{
    // The locale's own pieces come twice as often as the common ones.
    std::vector<std::string> pieces = Pieces();
    pieces.insert(pieces.end(), GetParam().pieces.begin(), GetParam().pieces.end());
    for (const std::size_t n : {3'000, 30'000}) {
        const std::vector<std::string> texts = text_check::RandomTexts(pieces, n, 6, static_cast<unsigned>(n));
        EXPECT_TRUE(text_check::SameOrder(texts, text_check::EngineOrder(texts), text_check::ReferenceOrder(texts)))
            << n << " texts";
    }
}

// Texts come as a column of a roster holds them: a few repeated far more often than the others.
TEST_P(TextCollationTest, OrdersRepeatedTextsAsTheCollatorDoes)
{
    const std::vector<std::string> kinds = text_check::RandomTexts(Pieces(), 300, 4, 7);
    std::mt19937 random(8);
    std::vector<std::string> texts;
    for (int i = 0; i < 25'000; ++i) {
        const double u = static_cast<double>(random() % 10'000) / 10'000.0;
        texts.push_back(kinds[static_cast<std::size_t>(static_cast<double>(kinds.size()) * u * u * u)]);
    }
    EXPECT_TRUE(text_check::SameOrder(texts, text_check::EngineOrder(texts), text_check::ReferenceOrder(texts)));
}

TEST_P(TextCollationTest, ComparesAsTheCollatorDoes)
{
    const std::vector<std::string> texts = text_check::RandomTexts(Pieces(), 2'000, 5, 9);
    QCollator collator;
    collator.setNumericMode(false);
    const qm::TextCollation collation;
    const auto sign = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
    for (std::size_t i = 0; i + 1 < texts.size(); ++i)
        ASSERT_EQ(sign(collation.Compare(texts[i], texts[i + 1])),
                  sign(collator.compare(qm::BytesToDisplay(texts[i]), qm::BytesToDisplay(texts[i + 1]))))
            << "\"" << texts[i] << "\" and \"" << texts[i + 1] << "\"";
}

INSTANTIATE_TEST_SUITE_P(Locales, TextCollationTest, ::testing::ValuesIn(kLocales),
                         [](const ::testing::TestParamInfo<LocaleCase>& locale) { return std::string(locale.param.name); });

// A field of records is read at its stride, up to its first NUL or its width.
TEST(TextColumnTest, ReadsFieldsOfRecords)
{
    struct Record {
        char text[4];
        int other;
    };
    const Record records[] = {{{'a', 'b', '\0', 'x'}, 1}, {{'w', 'x', 'y', 'z'}, 2}, {{'\0', 'q', 'q', 'q'}, 3}};
    const qm::TextColumn column(records[0].text, sizeof(Record), sizeof records[0].text, 3);
    ASSERT_EQ(column.size(), 3u);
    EXPECT_EQ(column[0], "ab");
    EXPECT_EQ(column[1], "wxyz");
    EXPECT_EQ(column[2], "");
}

}  // namespace
