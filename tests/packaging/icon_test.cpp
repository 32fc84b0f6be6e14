// The program's .ico holds nine images (48, 32, 16 px at 4, 8 and 24 bits), each the same
// picture as the hicolor PNG of its size, as its own masks say and as Qt's ICO plugin decodes
// its colours.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTest>
#include <QtEndian>

namespace {

// One image of the icon, in directory order. The depth is kept from both places that state it so
// that a test can compare them.
struct Entry {
    int size;
    int bits;             // The icon directory gives this.
    int bmpBits;          // The image's own BITMAPINFOHEADER gives this.
    QList<bool> visible;  // The AND mask goes here, top row first.
};

// Walks the 6-byte header and the 16-byte directory entries, following each to its bitmap. A wrong
// header or an image running past the end gives an empty list, never a partial one, which the
// count of nine then catches.
QList<Entry> readDirectory(const QByteArray& ico)
{
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(ico.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(ico.constData() + at); };
    QList<Entry> entries;
    if (ico.size() < 6 || u16(0) != 0 || u16(2) != 1)
        return entries;
    const int count = u16(4);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 6 + 16 * i;
        if (ico.size() < at + 16)
            return {};
        const qsizetype offset = u32(at + 12);
        if (ico.size() < offset + 40)
            return {};
        // A size byte of 0 stands for 256, which does not fit in a byte.
        Entry e{quint8(ico[at]) ? quint8(ico[at]) : 256, u16(at + 6), u16(offset + 14), {}};
        // Palette entries take 4 bytes: 64 bytes at 4 bits, 1024 at 8, and none at 24.
        const qsizetype palette = e.bmpBits <= 8 ? 4 << e.bmpBits : 0;
        // Rows are padded to 4 bytes, so 48 pixels at 4 bits take 24 bytes and their mask row
        // takes 8, not 6.
        const qsizetype colourStride = (e.size * e.bmpBits + 31) / 32 * 4;
        const qsizetype maskStride = (e.size + 31) / 32 * 4;
        // The mask follows the 40-byte header, the palette and the colour rows: for 48 px at 4
        // bits it starts 40 + 64 + 24 * 48 = 1256 bytes into the image.
        const qsizetype mask = offset + 40 + palette + colourStride * e.size;
        if (ico.size() < mask + maskStride * e.size)
            return {};
        // Bitmap rows are stored bottom up, so the last is read first. The highest bit is the
        // leftmost pixel, and a set bit means transparent, hence the negation.
        for (int y = e.size - 1; y >= 0; --y)
            for (int x = 0; x < e.size; ++x)
                e.visible.append(!(quint8(ico[mask + y * maskStride + x / 8]) & (0x80 >> x % 8)));
        entries.append(e);
    }
    return entries;
}

// Counts the colours of fully opaque pixels only, so what lies under the mask does not use up the
// palette's allowance.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return static_cast<int>(colours.size());
}

}  // namespace

// Checks the icon twice over: its structure as readDirectory parses it, and its pictures as Qt
// decodes them, both against the PNGs.
class IconTest : public QObject {
    Q_OBJECT

    QByteArray m_ico;
    QList<Entry> m_entries;

private slots:
    // Runs before the other slots, including the data function, which builds its rows from
    // m_entries.
    void initTestCase()
    {
        QFile file(QStringLiteral(QUILLMERE_ICO));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        m_ico = file.readAll();
        m_entries = readDirectory(m_ico);
    }

    void holdsTheNineImages()
    {
        QSet<QPair<int, int>> found;
        for (const Entry& e : m_entries) {
            QCOMPARE(e.bmpBits, e.bits);
            found.insert({e.size, e.bits});
        }
        // The set drops duplicates, so the list's length is compared too; together they prove that
        // each pair occurs exactly once.
        QCOMPARE(m_entries.size(), 9);
        const QSet<QPair<int, int>> wanted{{48, 4}, {48, 8}, {48, 24}, {32, 4}, {32, 8}, {32, 24}, {16, 4}, {16, 8}, {16, 24}};
        QCOMPARE(found, wanted);
    }

    void imageMatchesThePng_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("maxColourError");
        for (int i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            // 24-bit images keep every colour; palettes may round the edge shades.
            const int maxError = e.bits == 24 ? 0 : e.bits == 8 ? 24 : 64;
            // The row carries the directory index, which picks the same image in m_entries and in
            // the reader.
            QTest::addRow("%dpx-%dbit", e.size, e.bits) << i << maxError;
        }
    }

    void imageMatchesThePng()
    {
        QFETCH(int, index);
        QFETCH(int, maxColourError);
        const Entry e = m_entries[index];

        QFile file(QStringLiteral(QUILLMERE_ICO));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QImageReader reader(&file, "ico");
        // The index is shared by both lists, so they must agree in length, and the size check
        // below guards against a different order.
        QCOMPARE(reader.imageCount(), m_entries.size());
        QVERIFY(reader.jumpToImage(index));
        QCOMPARE(reader.size(), QSize(e.size, e.size));
        QCOMPARE(reader.imageFormat(), e.bits == 24 ? QImage::Format_RGB32 : QImage::Format_Indexed8);
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        // Converting a null image gives a null image, so a failed read still shows here.
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(e.size, e.size));
        // Qt gives 4-bit images as Indexed8 too, so the format alone would not show that at most
        // 16 colours are used.
        if (e.bits < 24)
            QVERIFY(distinctColours(image) <= (1 << e.bits));

        const QString pngPath = QStringLiteral(QUILLMERE_ICON_DIR "/quillmere-%1.png").arg(e.size);
        const QImage png = QImage(pngPath).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!png.isNull(), qPrintable(pngPath));
        QCOMPARE(png.size(), image.size());

        // The mask is the PNG's alpha cut at one half; visible pixels keep their colour.
        // Qt 6.4 decodes 24-bit images without their mask, so only the file speaks for those.
        const bool qtAppliesMask = e.bits < 24;
        int opaque = 0;
        long long error = 0;
        int worst = 0;
        for (int y = 0; y < e.size; ++y) {
            for (int x = 0; x < e.size; ++x) {
                const QRgb want = png.pixel(x, y);
                const QRgb got = image.pixel(x, y);
                const bool visible = qAlpha(want) >= 128;
                // The list e.visible runs row by row from the top, hence y * e.size + x. This
                // holds for all depths, while the check of Qt's alpha is left out at 24 bits.
                QVERIFY2(e.visible[y * e.size + x] == visible, qPrintable(QStringLiteral("mask differs at %1,%2").arg(x).arg(y)));
                if (qtAppliesMask)
                    QVERIFY2((qAlpha(got) == 255) == visible,
                             qPrintable(QStringLiteral("Qt's alpha differs at %1,%2").arg(x).arg(y)));
                // Colours under the mask are never seen, so they count neither as errors nor as
                // opaque pixels.
                if (!visible)
                    continue;
                ++opaque;
                for (int d : {qRed(want) - qRed(got), qGreen(want) - qGreen(got), qBlue(want) - qBlue(got)}) {
                    error += std::abs(d);
                    worst = std::max(worst, std::abs(d));
                }
            }
        }
        // Without this, an almost empty picture could pass the colour checks with next to nothing
        // compared. At 48 px more than 768 pixels must be visible.
        QVERIFY2(opaque > e.size * e.size / 3, "the picture is mostly transparent");
        QVERIFY2(worst <= maxColourError, qPrintable(QStringLiteral("a colour is off by %1").arg(worst)));
        // Three channels are summed per visible pixel, so the mean error may be an eighth of the
        // worst allowed: 3 at 8 bits, 8 at 4 bits, and 0 at 24 bits. A few edge shades may be far
        // off, but not the whole picture.
        QVERIFY(error <= 3LL * opaque * maxColourError / 8);
    }
};

// QImage and its readers need no window system, so the test runs without a display.
QTEST_GUILESS_MAIN(IconTest)
#include "icon_test.moc"
