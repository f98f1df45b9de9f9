// SPDX-License-Identifier: GPL-3.0-or-later
// Kestro's icon: the window and the tray carry every size of the one drawing,
// and every size is what the drawing renders to.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/kestro.h"
#include "startedWindow.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

const QList<int> sizes { 16, 22, 24, 32, 48, 64, 128, 256 };

QString sizeFolder(int size)
{
    return u"%1x%1/apps/"_s.arg(size) + QStringLiteral(KESTRO_APP_ID) + u".png"_s;
}

QImage argb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    }
    return largest;
}

} // namespace

class tst_appIcon : public QObject
{
    Q_OBJECT

private slots:
    void windowAndTrayCarryEverySize();
    void sizesAreTheDrawing_data();
    void sizesAreTheDrawing();
};

void tst_appIcon::windowAndTrayCarryEverySize()
{
    temporaryHome home;
    startedWindow window(QStringList { u"-quiet"_s });
    QList<QSize> expected;
    for (int size : sizes)
        expected << QSize(size, size);

    for (const QIcon &icon : { window.windowIcon(), window.parts().trayIcon->icon() }) {
        QList<QSize> available = icon.availableSizes();
        std::sort(available.begin(), available.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
        QCOMPARE(available, expected);
        // A panel of any of these sizes gets the picture drawn for it, not a scaled one.
        for (int size : sizes) {
            const QImage made = argb(QImage(u":/icons/hicolor/"_s + sizeFolder(size)));
            const QImage shown = argb(icon.pixmap(QSize(size, size)).toImage());
            QCOMPARE(shown.size(), made.size());
            QVERIFY2(largestDifference(shown, made) <= 1, qPrintable(QString::number(size)));
        }
    }
}

void tst_appIcon::sizesAreTheDrawing_data()
{
    QTest::addColumn<int>("size");
    for (int size : sizes)
        QTest::addRow("%dx%d", size, size) << size;
}

// A changed drawing whose PNGs were not rendered again shows here.
void tst_appIcon::sizesAreTheDrawing()
{
    QFETCH(int, size);
    const QString renderer = QStandardPaths::findExecutable(u"rsvg-convert"_s);
    QVERIFY2(!renderer.isEmpty(), "rsvg-convert (librsvg2-bin) is missing");
    QTemporaryDir dir;
    const QString rendered = dir.filePath(u"icon.png"_s);
    const QString drawing = QStringLiteral(KESTRO_ICON_DIR "/scalable/apps/" KESTRO_APP_ID ".svg");
    QCOMPARE(QProcess::execute(renderer,
                 { u"--width"_s, QString::number(size), u"--height"_s, QString::number(size), drawing, u"--output"_s,
                     rendered }),
        0);

    const QImage committed(QStringLiteral(KESTRO_ICON_DIR "/") + sizeFolder(size));
    const QImage fresh(rendered);
    QCOMPARE(committed.size(), QSize(size, size));
    QCOMPARE(fresh.size(), committed.size());
    QVERIFY2(largestDifference(argb(fresh), argb(committed)) <= 8, "render the icon again: tools/renderIcons.sh");
}

QTEST_MAIN(tst_appIcon)
#include "tst_appIcon.moc"
