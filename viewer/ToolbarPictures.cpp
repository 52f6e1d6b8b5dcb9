/*
 * Draws the toolbar pictures in code. Each picture function hands a drawing lambda to Paint, which
 * gives it a transparent canvas and turns the result into a pixmap. Box draws the filled, outlined
 * rectangles that several pictures share. Later shapes cover earlier ones, so the order of calls
 * in each lambda decides what shows.
 */
#include "ToolbarPictures.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

namespace {

// The 16 standard colours the pictures use.
const QColor kBlack(0, 0, 0);
const QColor kGray(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kWhite(255, 255, 255);
const QColor kNavy(0, 0, 128);
const QColor kOlive(128, 128, 0);
const QColor kYellow(255, 255, 0);
const QColor kTeal(0, 128, 128);
const QColor kMaroon(128, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

constexpr int kWidth = 24;
constexpr int kHeight = 22;

// A transparent 24x22 picture painted by draw, pixel-exact (no smoothing).
template <typename Draw>
QPixmap Paint(Draw draw) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    draw(p);
    // The painter is ended so that painting is finished before the image is converted.
    p.end();
    return QPixmap::fromImage(image);
}

void Box(QPainter& p, int x, int y, int w, int h, const QColor& fill, const QColor& line) {
    p.fillRect(x, y, w, h, fill);
    p.setPen(line);
    // Without antialiasing, a one-pixel outline drawn with width w - 1 covers w pixels, so it lies
    // on the edge of the filled area. Box(p, 2, 1, 20, 20) fills and outlines columns 2 to 21.
    p.drawRect(x, y, w - 1, h - 1);
}

}  // namespace

QPixmap BlankSheetPicture() {
    return Paint([](QPainter& p) {
        const QPolygon sheet({{5, 1}, {15, 1}, {19, 5}, {19, 20}, {5, 20}});
        p.setPen(kBlack);
        p.setBrush(kWhite);
        p.drawPolygon(sheet);
        p.setBrush(kSilver);
        p.drawPolygon(QPolygon({{15, 1}, {15, 5}, {19, 5}}));
        p.setPen(kGray);
        // The sheet spans x 5 to 19 and y 1 to 20, so these gray lines, one pixel to its right and
        // below it, form its shadow.
        p.drawLine(20, 3, 20, 21);
        p.drawLine(6, 21, 20, 21);
    });
}

QPixmap OpenFolderPicture() {
    return Paint([](QPainter& p) {
        p.setPen(kBlack);
        p.setBrush(kOlive);
        p.drawPolygon(QPolygon({{1, 7}, {6, 7}, {8, 9}, {16, 9}, {16, 20}, {1, 20}}));
        p.setBrush(kYellow);
        // The yellow front is drawn after the olive back, so it covers the back's lower part.
        p.drawPolygon(QPolygon({{4, 12}, {21, 12}, {17, 20}, {1, 20}}));
        // The arrow out of the folder, bending up and to the right.
        p.setPen(kNavy);
        p.drawLine(12, 6, 12, 3);
        p.drawLine(12, 3, 18, 3);
        p.setBrush(kNavy);
        p.drawPolygon(QPolygon({{18, 0}, {22, 3}, {18, 6}}));
    });
}

QPixmap FloppyDiskPicture() {
    return Paint([](QPainter& p) {
        Box(p, 2, 1, 20, 20, kNavy, kBlack);
        Box(p, 5, 2, 14, 8, kWhite, kGray);  // label
        p.setPen(kGray);
        p.drawLine(7, 4, 16, 4);
        p.drawLine(7, 6, 16, 6);
        Box(p, 6, 13, 12, 8, kSilver, kBlack);  // shutter
        p.fillRect(8, 14, 3, 6, kNavy);
        p.setPen(kTeal);
        p.drawLine(3, 20, 5, 20);
    });
}

QPixmap CameraPicture() {
    return Paint([](QPainter& p) {
        Box(p, 8, 3, 6, 3, kGray, kBlack);    // viewfinder
        // The body is drawn after the viewfinder, so the body's top outline at y 5 covers the
        // viewfinder's bottom edge.
        Box(p, 1, 5, 22, 14, kGray, kBlack);  // body
        p.fillRect(2, 6, 20, 2, kSilver);
        p.fillRect(3, 6, 3, 2, kRed);  // flash
        p.setPen(kBlack);
        p.setBrush(kSilver);
        p.drawEllipse(7, 7, 10, 10);  // lens
        p.setBrush(kNavy);
        p.drawEllipse(9, 9, 6, 6);
        p.setPen(kWhite);
        p.drawPoint(11, 10);
        p.setPen(kMaroon);
        // The body spans y 5 to 18, so this maroon line lies over its bottom outline.
        p.drawLine(2, 18, 22, 18);
        p.setPen(kGreen);
        p.drawPoint(20, 7);
    });
}
