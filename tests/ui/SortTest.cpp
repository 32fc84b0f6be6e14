// These test sorting the roster list: the locale's order of texts against QCollator's own, the
// kept order against a fresh sort after every kind of change, and the window's headings, menu
// entries and commands under a sort. The roster file is real, in a temporary folder.
#include "RosterWindowDriver.h"

#include "OnTwo.h"
#include "RosterSort.h"
#include "text/TextCollation.h"

#include <QAccessible>
#include <QCollator>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

// These texts are ones that collations order differently: case, accents, the Swedish and German
// letters, punctuation, digits, other scripts, Windows-1252 bytes, the empty text, repeats.
const std::vector<std::string> kTrickyTexts{
    "", "a", "A", "á", "b", "B", "Ä", "ae", "Ae", "z", "Zürich", "Zurich", "Åsa", "Asa", "Öl", "Oslo", "ol", "10", "9", "-x",
    " x", "x y", "xy", "李", "Ωmega", "omega", "\xE9t\xE9", "été", "ete", "ß", "ss", "st", "a", "Ä", "Łódź", "Lodz", "ch", "cz",
    "h", "Ñandú", "Nandu", "O'Brien", "Obrien", "ÆØÅ", "aa", "ab", "ǅ", "\xC3", "Ω",
    // The rest hold contractions of some locales, marks apart from their letters, characters beyond
    // 16 bits, ignorable ones, and Hangul.
    "Paral·lel", "Paralel", "l·l", "L·L", "la", "a\xCC\x88",
    "a\xCC\x88"
    "b",
    "a\xCC\xA3\xCC\x88", "a\xCC\xA3", "o\xCC\x88l", "n\xCC\x83", "Aa", "AA", "cha", "Cha", "cza", "\xF0\x9D\x94\xB8",
    "\xF0\x9F\x98\x80", "\xE2\x80\x8B", "\xC2\xAD",
    "a\xC2\xAD"
    "b",
    "한국", "가나", "\xE1\x84\x80", "Ϊ", "ω"};

// Returns the positions of the texts in QCollator's order, equal texts in their given order.
std::vector<std::size_t> CollatorOrder(const std::vector<std::string>& texts)
{
    // A default-constructed QCollator takes the default locale of that moment, so a test that
    // wants another locale has to call QLocale::setDefault before calling this.
    QCollator collator;
    collator.setNumericMode(false);
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    // QCollator compares QStrings, so the bytes are turned into display text for every comparison.
    // The stable sort leaves texts that compare equal in index order, which makes the result
    // unique and lets it be compared element by element with RankedOrder.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return collator.compare(qm::BytesToDisplay(texts[a]), qm::BytesToDisplay(texts[b])) < 0;
    });
    return order;
}

// Returns the positions of the texts in TextCollation's order, for comparison with CollatorOrder.
// The collation gives a rank for each text, and sorting by these numbers alone must yield the
// collator's order. The ranks themselves are handed out through ranksOut when it is not null, so
// that a caller can also check which texts share one.
std::vector<std::size_t> RankedOrder(const std::vector<std::string>& texts, std::vector<uint32_t>* ranksOut = nullptr)
{
    const qm::TextCollation collation;
    // The views point into the strings of texts, so texts must stay unchanged while they are in
    // use.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const std::vector<uint32_t> ranks = collation.Order(qm::TextColumn(views)).ranks;
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    // Equal ranks compare as neither less nor greater, and the stable sort then keeps the given
    // order, just as CollatorOrder does for equal texts.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
    if (ranksOut)
        *ranksOut = ranks;
    return order;
}

// Joins zero to four pieces into each text. About a fifth of the texts come out empty and short
// ones recur often, so ties are plentiful. The combining marks are pieces of their own and can
// begin a text, follow any letter or pile up. The fixed seed makes a failure repeatable.
std::vector<std::string> RandomTexts(std::size_t n, unsigned seed)
{
    const std::vector<std::string> pieces{"a",  "A",    "á", "b", "Ä",        "e", "é", "o",        "Ö", "z", " ", "-", "1", "ß",
                                          "李", "\xE9", "l", "·", "\xCC\x88", "ñ", "n", "\xCC\x83", "c", "h", "Å", "å", "Ł"};
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < n; ++i) {
        std::string text;
        const std::size_t length = random() % 5;
        for (std::size_t c = 0; c < length; ++c)
            text += pieces[random() % pieces.size()];
        texts.push_back(text);
    }
    return texts;
}

// Makes texts of more than 255 different characters, each its own weight.
std::vector<std::string> ManyLettersTexts(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < n; ++i) {
        QString text;
        // The length is one to four characters, so no text is empty here. The 400 possible
        // characters run from 0x4E00 to 0x4F8F, which is more than one byte could number.
        const std::size_t length = 1 + random() % 4;
        for (std::size_t c = 0; c < length; ++c)
            text += QChar(static_cast<char16_t>(0x4E00 + random() % 400));
        texts.push_back(qm::DisplayToBytes(text));
    }
    return texts;
}

// Returns the reference order of a column: a stable sort by the column's value (QCollator for texts).
PositionList ReferenceOrder(const RecordArray& records, int column, bool descending, const PositionList* shown = nullptr)
{
    // Without shown, the order starts as 0, 1, 2 and so on. With shown, just those positions are
    // sorted, and ties keep the order they have in shown, so callers pass them ascending to get
    // ties in file order.
    PositionList order;
    if (shown) {
        order = *shown;
    } else {
        order.resize(records.size());
        std::iota(order.begin(), order.end(), 0);
    }
    QCollator collator;
    collator.setNumericMode(false);
    // Compares two records by the column, giving a negative number, zero or a positive number. It
    // takes positions rather than records, so that the sort can move the small numbers and leave
    // the records where they are.
    const auto compare = [&](int32_t a, int32_t b) {
        const StudentRecord& x = records[static_cast<std::size_t>(a)];
        const StudentRecord& y = records[static_cast<std::size_t>(b)];
        const auto texts = [&](const char(&f)[kTextFieldSize], const char(&g)[kTextFieldSize]) {
            return collator.compare(qm::BytesToDisplay(FieldText(f)), qm::BytesToDisplay(FieldText(g)));
        };
        switch (column) {
        case RosterSort::kName: return texts(x.szName, y.szName);
        case RosterSort::kCity: return texts(x.szCity, y.szCity);
        case RosterSort::kCountry: return texts(x.szCountry, y.szCountry);
        // The comparison x > y is a bool that becomes 1 or 0 here, which completes the three
        // results.
        case RosterSort::kAge: return x.nAge < y.nAge ? -1 : x.nAge > y.nAge;
        default: return x.dGPA < y.dGPA ? -1 : x.dGPA > y.dGPA ? 1 : 0;
        }
    };
    // Descending swaps the arguments instead of reversing the finished order, so ties stay in file
    // order both ways. Ages 20, 19, 21, 19, 22 give 1, 3, 0, 2, 4 ascending and 4, 2, 0, 1, 3
    // descending, whereas a reversal would put 3 before 1.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return descending ? compare(b, a) < 0 : compare(a, b) < 0; });
    return order;
}

// Makes records full of ties: ages are 0 to 3 and grades 0 to 2 in steps of a half, so in 400
// records at least 100 share an age. Record i takes the texts 3i, 3i + 1 and 3i + 2 as its name,
// city and country.
RecordArray SmallRoster(std::size_t n, unsigned seed)
{
    const std::vector<std::string> texts = RandomTexts(n * 3, seed);
    std::mt19937 random(seed);
    RecordArray records;
    for (std::size_t i = 0; i < n; ++i)
        records.push_back(Student(texts[3 * i], static_cast<int>(random() % 4), texts[3 * i + 1], texts[3 * i + 2],
                                  static_cast<double>(random() % 5) / 2.0));
    return records;
}

QPoint HeadingCentre(QHeaderView* header, int column)
{
    // The position is in the coordinates of the header's viewport, where ClickHeading sends the
    // mouse event. It takes horizontal scrolling into account.
    return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2};
}

// Qt Test runs the private slots as tests, and one whose name has a twin ending in _data runs once
// for each row the twin adds. The helpers before the slots are plain static functions, so they are
// not run as tests.
class SortTest : public QObject {
    Q_OBJECT

    static void SelectRow(RosterDlg& dlg, int row)
    {
        // Events still waiting from an earlier command are handled first, so that the row number
        // is applied to the list as they leave it.
        QCoreApplication::processEvents();
        dlg.m_listStudents.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    static void ClickHeading(RosterDlg& dlg, int column)
    {
        QHeaderView* header = dlg.View()->horizontalHeader();
        // A real click on the viewport takes the same path as a user's, through the header's own
        // mouse handling, instead of calling the sort directly.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, HeadingCentre(header, column));
    }
    // Returns the positions the rows show, from their "No" texts.
    static PositionList Shown(RosterDlg& dlg)
    {
        // Waiting events are handled before the rows are read. The "No" texts count from 1 and
        // positions from 0, so a row that shows "4" stands for position 3.
        QCoreApplication::processEvents();
        PositionList shown;
        for (const std::string& number : dlg.Numbers())
            shown.push_back(std::stoi(number) - 1);
        return shown;
    }

private slots:
    // Qt Test calls this before each test function and each of its data rows. It undoes the
    // default locale that textsSortAsQCollatorDoes sets, which would otherwise change the order of
    // names in the tests after it.
    void init() { QLocale::setDefault(QLocale::system()); }

    void textsSortAsQCollatorDoes_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char* locale : {"en_US", "de_DE", "sv_SE", "cs_CZ", "da_DK", "es_ES", "ca_ES", "fr_CA", "ru_RU", "ja_JP", "C"})
            QTest::newRow(locale) << QString(locale);
    }
    void textsSortAsQCollatorDoes()
    {
        QFETCH(QString, locale);
        // This must come before any collator is made, since none of them is given a locale
        // explicitly.
        QLocale::setDefault(QLocale(locale));
        for (const std::vector<std::string>& texts : {kTrickyTexts, RandomTexts(30'000, 5), ManyLettersTexts(25'000, 6)}) {
            std::vector<uint32_t> ranks;
            // Comparing orders alone would miss a rank wrongly shared by two texts that already
            // stand in the right order: "a" and "b" with the same rank still give 0, 1. The check
            // of neighbouring ranks in the loop below catches that.
            QCOMPARE(RankedOrder(texts, &ranks), CollatorOrder(texts));
            // Equal ranks go exactly to texts that compare equal.
            QCollator collator;
            const qm::TextCollation collation;
            // At most 1999 neighbouring pairs are checked, which bounds the time for the large
            // sets. Writing i + 1 on the left avoids subtracting from an unsigned size.
            for (std::size_t i = 0; i + 1 < std::min<std::size_t>(texts.size(), 2000); ++i) {
                const int expected = collator.compare(qm::BytesToDisplay(texts[i]), qm::BytesToDisplay(texts[i + 1]));
                const int got = collation.Compare(texts[i], texts[i + 1]);
                // Only the sign of a comparison has a meaning, so both results are brought to -1,
                // 0 or 1 before they are compared.
                QCOMPARE(got < 0 ? -1 : got > 0, expected < 0 ? -1 : expected > 0);
                QCOMPARE(ranks[i] == ranks[i + 1], expected == 0);
            }
        }
    }

    void eachColumnSortsAsTheReferenceDoes()
    {
        const RecordArray records = SmallRoster(400, 11);
        PositionList some;
        // Every third position, 0 to 399, stands for a filtered list of 134 records. It is
        // ascending, as ReferenceOrder needs for ties in file order.
        for (int32_t p = 0; p < 400; p += 3)
            some.push_back(p);
        RosterSort sort(records);
        QVERIFY(!sort.Sorted());
        // Before any click there is no sort, and the given positions come back as they are.
        QCOMPARE(sort.Arrange(&some), some);
        for (int column = RosterSort::kName; column < RosterSort::kColumns; ++column) {
            // The first click on a column sorts ascending, even though the column before was left
            // descending by its second click.
            sort.Click(column);
            QVERIFY(!sort.Descending());
            QCOMPARE(sort.Arrange(nullptr), ReferenceOrder(records, column, false));
            QCOMPARE(sort.Arrange(&some), ReferenceOrder(records, column, false, &some));
            sort.Click(column);
            QVERIFY(sort.Descending());
            QCOMPARE(sort.Arrange(nullptr), ReferenceOrder(records, column, true));
            QCOMPARE(sort.Arrange(&some), ReferenceOrder(records, column, true, &some));
        }
        // Clicking the "No" column ends the sort instead of sorting by a value.
        sort.Click(RosterSort::kNo);
        QVERIFY(!sort.Sorted());
    }

    // A column of nearly all different names is ranked text by text (on two threads, or here
    // where no thread can be had), the others by their distinct values.
    void aLargeRosterSortsAsTheReferenceDoes_data()
    {
        QTest::addColumn<bool>("threads");
        QTest::newRow("two threads") << true;
        QTest::newRow("no second thread") << false;
    }
    void aLargeRosterSortsAsTheReferenceDoes()
    {
        QFETCH(bool, threads);
        RecordArray records = GeneratedStudents(40'000, 9);
        // The whole field is copied, terminator and all, so nothing of the old city remains. This
        // makes 13,334 of the 40,000 cities the names of their students, while the rest keep their
        // generated ones.
        for (std::size_t p = 0; p < records.size(); p += 3)  // A third of the cities are their students' own.
            std::copy_n(records[p].szName, kTextFieldSize, records[p].szCity);
        qm::g_noSecondThread = !threads;
        RosterSort sort(records);
        for (int column = RosterSort::kName; column < RosterSort::kColumns; ++column) {
            sort.Click(column);
            QCOMPARE(sort.Arrange(nullptr), ReferenceOrder(records, column, false));
        }
        qm::g_noSecondThread = false;
    }

    // A column of many distinct values among repeated ones (seven students in ten in a city of
    // their own) is numbered on two threads, a table each, or here where no thread can be had.
    void aColumnOfManyDistinctValuesSortsAsTheReferenceDoes_data() { aLargeRosterSortsAsTheReferenceDoes_data(); }
    void aColumnOfManyDistinctValuesSortsAsTheReferenceDoes()
    {
        QFETCH(bool, threads);
        RecordArray records = GeneratedStudents(100'000, 10);
        // The first seven of every ten records take their name as city, which is 70,000 of the
        // 100,000. The other 30,000 keep their generated cities.
        for (std::size_t p = 0; p < records.size(); ++p)
            if (p % 10 < 7)
                std::copy_n(records[p].szName, kTextFieldSize, records[p].szCity);
        qm::g_noSecondThread = !threads;
        RosterSort sort(records);
        sort.Click(RosterSort::kCity);
        QCOMPARE(sort.Arrange(nullptr), ReferenceOrder(records, RosterSort::kCity, false));
        qm::g_noSecondThread = false;
    }

    // Nearly all different names that share long beginnings (keys longer than what travels with
    // them), repeats, and names that differ in their bytes alone (composed, decomposed,
    // Windows-1252) sort as the reference does: equal names in file order, also after changes
    // placed into the order.
    void aLargeRosterOfLikeNamesSortsAsTheReferenceDoes_data()
    {
        // The rows add letters too rare to be in a sample of the names: with the weight of a letter
        // the others hold, and also one with a weight of its own.
        QTest::addColumn<bool>("ownWeight");
        QTest::newRow("a known weight") << false;
        QTest::newRow("a weight of its own") << true;
    }
    void aLargeRosterOfLikeNamesSortsAsTheReferenceDoes()
    {
        QFETCH(bool, ownWeight);
        const std::vector<std::string> firsts{"Anna", "\xC3\x84nna", "A\xCC\x88nna", "\xC4nna", "anna", "Ann"};
        const std::vector<std::string> lasts{"Christodoulopoulos", "Christodoulopoulou", "Christodoulopoulo", "Christo"};
        std::mt19937 random(21);
        // There are 6 times 4 times 3000, or 72,000, possible names for 40,000 records, so many
        // are drawn twice. The longest has 30 bytes, and it has to fit the name field with its
        // terminator, because the loop below copies names there without a check of length.
        const auto name = [&] {
            return firsts[random() % firsts.size()] + " " + lasts[random() % lasts.size()] + " " +
                   std::to_string(random() % 3000);
        };
        RecordArray records;
        for (int i = 0; i < 40'000; ++i)
            records.push_back(Student(name(), 20, "Oslo", "Norway", 3.0));
        records[100] = Student("\xC3\x85nna Christo 5", 20, "Oslo", "Norway", 3.0);
        if (ownWeight)
            records[30'000] = Student("\xC3\x98yvind Christo 7", 20, "Oslo", "Norway", 3.0);
        RosterSort sort(records);
        sort.Click(RosterSort::kName);
        QCOMPARE(sort.Arrange(nullptr), ReferenceOrder(records, RosterSort::kName, false));
        // Arrange is not called between these changes, so the kept order has to take in all of
        // them, and the append and erase after them, before it is compared.
        for (int change = 0; change < 20; ++change) {
            const auto p = static_cast<int32_t>(random() % records.size());
            const std::string text = name();
            char(&field)[kTextFieldSize] = records[static_cast<std::size_t>(p)].szName;
            // The field is cleared first because std::copy writes no terminator, and a shorter
            // name would otherwise keep the end of the longer one before it.
            std::fill(std::begin(field), std::end(field), '\0');
            std::copy(text.begin(), text.end(), field);
            // Follow is called after the record has changed. The sort was built on this same
            // array, so it finds the new name there and needs only the kind of change, the
            // position and the count.
            sort.Follow({RosterChange::Kind::Replaced, static_cast<std::size_t>(p), 1, {}});
        }
        records.push_back(Student(name(), 20, "Oslo", "Norway", 3.0));
        sort.Follow({RosterChange::Kind::Appended, records.size() - 1, 1, {}});
        // Erasing position 7 moves every later record down by one, so the positions in the kept
        // order must shift too: the record just appended at 40,000 is now at 39,999.
        records.erase(records.begin() + 7);
        sort.Follow({RosterChange::Kind::Erased, 7, 1, {}});
        QCOMPARE(sort.Arrange(nullptr), ReferenceOrder(records, RosterSort::kName, false));
        sort.Click(RosterSort::kName);
        QCOMPARE(sort.Arrange(nullptr), ReferenceOrder(records, RosterSort::kName, true));
    }

    // Every kind of change, placed into a kept order, gives what a fresh sort gives.
    void theKeptOrderFollowsEachChange_data()
    {
        QTest::addColumn<int>("column");
        for (int column = RosterSort::kName; column < RosterSort::kColumns; ++column)
            QTest::newRow(std::to_string(column).c_str()) << column;
    }
    void theKeptOrderFollowsEachChange()
    {
        QFETCH(int, column);
        RecordArray records = SmallRoster(300, 3);
        const RecordArray pool = SmallRoster(400, 4);
        RosterSort sort(records);
        sort.Click(column);
        // Seeding with the column gives each data row its own sequence of changes, the same on
        // every run.
        std::mt19937 random(static_cast<unsigned>(column));
        // Each step changes the records, tells the sort, and compares with a reference sorted from
        // nothing. A mistake thus shows at the step that made it. The first Follow comes before
        // any Arrange, so a change with no arranged order behind it is covered as well.
        for (int step = 0; step < 150; ++step) {
            const auto pick = [&] { return static_cast<int32_t>(random() % records.size()); };
            const StudentRecord& other = pool[random() % pool.size()];
            switch (random() % 5) {
            case 0: {
                const std::size_t before = records.size();
                const std::size_t count = 1 + random() % 5;
                for (std::size_t i = 0; i < count; ++i)
                    records.push_back(pool[random() % pool.size()]);
                // An append is told by the position of its first record, which is the size before
                // it, and the count: three records added to 300 are told as 300 and 3.
                sort.Follow({RosterChange::Kind::Appended, before, count, {}});
                break;
            }
            case 1: {
                const int32_t p = pick();
                records[static_cast<std::size_t>(p)] = other;
                sort.Follow({RosterChange::Kind::Replaced, static_cast<std::size_t>(p), 1, {}});
                break;
            }
            case 2: {
                const int32_t p = pick();
                records.erase(records.begin() + p);
                // The position is the one the record had before it was erased. What stands there
                // now is the record that followed it, if there was one.
                sort.Follow({RosterChange::Kind::Erased, static_cast<std::size_t>(p), 1, {}});
                break;
            }
            case 3: {
                const int32_t p = pick();
                records.insert(records.begin() + p, other);
                // The new record stands at p, and the one that was there has moved to p + 1 with
                // all after it.
                sort.Follow({RosterChange::Kind::Inserted, static_cast<std::size_t>(p), 1, {}});
                break;
            }
            default: {
                // The cut is one to four records but stops short of the last one: with three
                // records left and a draw of four, two go. An empty roster would leave pick
                // without a number to divide by.
                const std::size_t count = std::min<std::size_t>(records.size() - 1, 1 + random() % 4);
                records.resize(records.size() - count);
                // Here the position is the new size, where the removed records began: cutting 4
                // from 300 is told as 296 and 4.
                sort.Follow({RosterChange::Kind::Truncated, records.size(), count, {}});
                break;
            }
            }
            // The direction turns at steps 0, 7, 14 and so on, so changes are followed in
            // descending order as well as ascending.
            if (step % 7 == 0)
                sort.Click(column);  // Now and then it goes the other direction.
            const PositionList expected = ReferenceOrder(records, column, sort.Descending());
            QCOMPARE(sort.Arrange(nullptr), expected);
        }
        RosterSort fresh(records);
        fresh.Click(column);
        // A new sort starts ascending, so a second click is needed to match a descending one.
        if (sort.Descending())
            fresh.Click(column);
        QCOMPARE(sort.Arrange(nullptr), fresh.Arrange(nullptr));
    }

    void aHeadingClickSortsReversesAndNoRestores()
    {
        const GlobalRoster roster(
            std::vector<StudentRecord>{Student("Émile", 20, "Pune", "India", 3.5), Student("bob", 19, "Oslo", "Norway", 2.0),
                                       Student("Zoë", 21, "Pune", "India", 4.0), Student("Anna", 19, "Århus", "Denmark", 3.0),
                                       Student("anna", 22, "Oslo", "Norway", 3.0)});
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QHeaderView* header = dlg.View()->horizontalHeader();
        QVERIFY(!header->isSortIndicatorShown());

        ClickHeading(dlg, RosterSort::kName);
        // The expected order is worked out rather than written down, because the place of the
        // accented names depends on the locale of the system.
        QCOMPARE(Shown(dlg), ReferenceOrder(g_store.m_records, RosterSort::kName, false));
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), int(RosterSort::kName));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(dlg.View()->accessibleName(), QStringLiteral("Students, sorted by Name, ascending"));
        QCOMPARE(dlg.View()->model()->headerData(RosterSort::kName, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Name, sorted ascending"));
        // The accessible text is given for the sorted column alone, so another heading has none.
        QVERIFY(dlg.View()->model()->headerData(RosterSort::kAge, Qt::Horizontal, Qt::AccessibleTextRole).isNull());

        ClickHeading(dlg, RosterSort::kName);
        QCOMPARE(Shown(dlg), ReferenceOrder(g_store.m_records, RosterSort::kName, true));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(dlg.View()->accessibleName(), QStringLiteral("Students, sorted by Name, descending"));

        ClickHeading(dlg, RosterSort::kAge);  // Ties (19, 19) stay in file order.
        // The ages are 20, 19, 21, 19 and 22. Positions 1 and 3 tie at 19 and come in file order,
        // although the list was sorted by descending name just before: a new sort does not build
        // on the shown order.
        QCOMPARE(Shown(dlg), (PositionList{1, 3, 0, 2, 4}));
        QCOMPARE(header->sortIndicatorSection(), int(RosterSort::kAge));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

        ClickHeading(dlg, RosterSort::kNo);
        QCOMPARE(Shown(dlg), (PositionList{0, 1, 2, 3, 4}));
        QVERIFY(!header->isSortIndicatorShown());
        QCOMPARE(dlg.View()->accessibleName(), QStringLiteral("Students"));
        dlg.EndDialog(IDCANCEL);
    }

    void theMenuEntriesSortFromTheKeyboard()
    {
        const GlobalRoster roster(std::vector<StudentRecord>{Student("A", 20, "X", "Y", 3.5), Student("B", 19, "X", "Y", 2.0),
                                                             Student("C", 21, "X", "Y", 4.0)});
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QMenu* menu = OpenSystemMenu(dlg);
        QVERIFY(menu);
        // The commands of the columns are 0x10 apart, because Windows keeps the low four bits of a
        // WM_SYSCOMMAND value for itself.
        QAction* byGpa = Action(menu, IDM_SORT_FIRST + 0x10 * RosterSort::kGpa);
        QVERIFY(byGpa);
        QCOMPARE(byGpa->text(), QStringLiteral("Sort by G&PA"));
        byGpa->trigger();
        menu->close();
        // The grades are 3.5, 2.0 and 4.0, so ascending gives 1, 0, 2. Sending the same command
        // again turns it round to 2, 0, 1, just as a second click on a heading does.
        QCOMPARE(Shown(dlg), (PositionList{1, 0, 2}));
        dlg.SendMessage(WM_SYSCOMMAND, IDM_SORT_FIRST + 0x10 * RosterSort::kGpa, 0);
        QCOMPARE(Shown(dlg), (PositionList{2, 0, 1}));
        QCOMPARE(dlg.View()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // The first command belongs to column 0, "No", and brings back the file's order.
        dlg.SendMessage(WM_SYSCOMMAND, IDM_SORT_FIRST, 0);
        QCOMPARE(Shown(dlg), (PositionList{0, 1, 2}));
        dlg.EndDialog(IDCANCEL);
    }

    // The sort stays through each command and the filter, and the selected student stays
    // selected when the order changes.
    void theSortStaysThroughCommandsAndTheFilter()
    {
        const GlobalRoster roster(
            std::vector<StudentRecord>{Student("Dee", 23, "Pune", "India", 3.0), Student("Ann", 20, "Pune", "India", 3.5),
                                       Student("Cid", 22, "Oslo", "Norway", 4.0), Student("Bob", 21, "Pune", "India", 2.0)});
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        ClickHeading(dlg, RosterSort::kName);
        QCOMPARE(Shown(dlg), (PositionList{1, 3, 2, 0}));

        SelectRow(dlg, 3);                     // Row 3 is Dee.
        ClickHeading(dlg, RosterSort::kName);  // Descending, Dee comes first.
        QCOMPARE(Shown(dlg), (PositionList{0, 2, 3, 1}));
        // The selection belongs to the student, not the row: Dee was selected in row 3 and is now
        // found in row 0.
        QCOMPARE(dlg.m_listStudents.GetNextItem(-1, LVNI_SELECTED), 0);
        ClickHeading(dlg, RosterSort::kName);

        {
            // The answer is in place before the button is pressed, and the braces end it right
            // after, so that it serves this one dialog.
            const EditDialogAnswer answer({{IDC_EDIT_NAME, "Bea"}, {IDC_EDIT_CITY, "Pune"}, {IDC_EDIT_COUNTRY, "India"}});
            Press(dlg, IDC_BUTTON_ADD);
        }
        // Bea is appended to the file at position 4 but shown between Ann and Bob, where her name
        // sorts.
        QCOMPARE(Shown(dlg), (PositionList{1, 4, 3, 2, 0}));

        SelectRow(dlg, 0);  // Ann becomes Eve.
        {
            const EditDialogAnswer answer({{IDC_EDIT_NAME, "Eve"}});
            Press(dlg, IDC_BUTTON_EDIT);
        }
        // The edit changes the sorted column, so the record moves from the first row to the last
        // while its position in the file stays 1.
        QCOMPARE(Shown(dlg), (PositionList{4, 3, 2, 0, 1}));

        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), "Country"));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), "India"));
        // Cid, at position 2, lives in Norway and drops out. The others keep their order by name.
        QCOMPARE(Shown(dlg), (PositionList{4, 3, 0, 1}));

        SelectRow(dlg, 1);  // Row 1 is Bob.
        Press(dlg, IDC_BUTTON_DELETE);
        // Bob was at position 3, so Bea moves down from 4 to 3 in the file. That is why she is now
        // shown as 3.
        QCOMPARE(Shown(dlg), (PositionList{3, 0, 1}));  // Bea, Dee and Eve remain.

        dlg.SendMessage(WM_COMMAND, IDM_UNDO, 0);
        // Bob returns to his old position 3, not to the end, and Bea is 4 again.
        QCOMPARE(Shown(dlg), (PositionList{4, 3, 0, 1}));
        dlg.SendMessage(WM_COMMAND, IDM_UNDO, 0);  // Eve is Ann again.
        QCOMPARE(Shown(dlg), (PositionList{1, 4, 3, 0}));
        dlg.SendMessage(WM_COMMAND, IDM_UNDO, 0);  // Bea goes.
        // The three undos run backwards through the deletion, the edit and the addition. The
        // filter on India still holds, so Cid stays hidden.
        QCOMPARE(Shown(dlg), (PositionList{1, 3, 0}));
        dlg.SendMessage(WM_COMMAND, IDM_REDO, 0);
        QCOMPARE(Shown(dlg), (PositionList{1, 4, 3, 0}));

        Press(dlg, IDC_BUTTON_SIMULATE);  // It shows everyone, still sorted.
        QCOMPARE(Shown(dlg), ReferenceOrder(g_store.m_records, RosterSort::kName, false));
        Press(dlg, IDC_BUTTON_DELETE_ALL);
        QCOMPARE(Shown(dlg), PositionList{});
        // The sort outlives an empty list: the restored students come back in order of name
        // without another click.
        dlg.SendMessage(WM_COMMAND, IDM_UNDO, 0);
        QCOMPARE(Shown(dlg), ReferenceOrder(g_store.m_records, RosterSort::kName, false));
        QCOMPARE(dlg.View()->horizontalHeader()->sortIndicatorSection(), int(RosterSort::kName));
        dlg.EndDialog(IDCANCEL);
    }
};

}  // namespace

// This supplies main, which runs the tests of the class. The .moc file has to be included after
// the class because a Q_OBJECT class defined in a source file gets its meta-object code that way.
QTEST_MAIN(SortTest)
#include "SortTest.moc"
