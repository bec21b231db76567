/*
 * Paints each picture from scratch at a fixed pixel size whenever it is asked for; nothing is
 * cached. The header pictures share PaintBand, so their gradients match when laid side by side,
 * and the button icons share Glyph, which sets up the canvas and pen and leaves the strokes to a
 * small function.
 */
#include "ui/Artwork.h"

#include "ui/Translate.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace artwork {
namespace {

const QColor kDeep(26, 71, 160);
const QColor kBright(65, 128, 234);

// A new QPixmap has undefined contents, so pictures that do not cover their whole area start from
// this transparent one.
QPixmap Blank(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The gradient runs from the top to the bottom of the area, so bands of equal height have the same
// colour in each row, whatever their width.
void PaintBand(QPainter& painter, const QRect& area)
{
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, kBright);
    gradient.setColorAt(1, kDeep);
    painter.fillRect(area, gradient);
}

// draw is a plain function pointer, so the lambdas passed in cannot capture anything; coordinates
// run from 0 to 16 and the pen is 2 pixels wide.
QPixmap Glyph(const QColor& colour, void (*draw)(QPainter&))
{
    QPixmap pixmap = Blank(16, 16);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2));
    draw(painter);
    return pixmap;
}

}  // namespace

QPixmap HeaderBand()
{
    QPixmap pixmap(270, 78);
    QPainter painter(&pixmap);
    PaintBand(painter, pixmap.rect());
    return pixmap;
}

QPixmap HeaderTitle()
{
    QPixmap pixmap(348, 78);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintBand(painter, pixmap.rect());
    // A page with a mended corner, then the name.
    QPainterPath page;
    // A sheet 38 wide and 50 high whose top right corner is cut off between (40, 14) and (52, 26).
    page.moveTo(14, 14);
    page.lineTo(40, 14);
    page.lineTo(52, 26);
    page.lineTo(52, 64);
    page.lineTo(14, 64);
    page.closeSubpath();
    painter.fillPath(page, Qt::white);
    painter.setPen(QPen(kBright, 3));
    // Two strokes meeting at (30, 54) form a tick on the sheet.
    painter.drawLine(22, 44, 30, 54);
    painter.drawLine(30, 54, 45, 34);
    QFont font = painter.font();
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text starts at x = 66, clear of the sheet, which ends at 52.
    painter.drawText(QRect(66, 10, 280, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Mendarix"));
    font.setPixelSize(13);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(68, 46, 280, 20), Qt::AlignLeft | Qt::AlignVCenter, Tr("PDF repair"));
    return pixmap;
}

QPixmap FooterBand()
{
    QPixmap pixmap(1, 60);
    pixmap.fill(QColor(204, 228, 255));
    return pixmap;
}

QPixmap FooterBadge()
{
    QPixmap pixmap = Blank(42, 42);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(kBright);
    painter.setPen(Qt::NoPen);
    // A circle of 40 in a picture of 42 leaves one pixel on each side for the smoothed edge.
    painter.drawEllipse(1, 1, 40, 40);
    QFont font = painter.font();
    font.setPixelSize(26);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("i"));
    return pixmap;
}

QPixmap AddIcon()
{
    return Glyph(QColor(0, 140, 60), [](QPainter& p) {
        p.drawLine(8, 2, 8, 14);
        p.drawLine(2, 8, 14, 8);
    });
}

QPixmap RemoveIcon()
{
    return Glyph(QColor(200, 40, 40), [](QPainter& p) { p.drawLine(2, 8, 14, 8); });
}

QPixmap RemoveAllIcon()
{
    return Glyph(QColor(200, 40, 40), [](QPainter& p) {
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
    });
}

QPixmap AboutBanner()
{
    QPixmap pixmap(372, 78);
    QPainter painter(&pixmap);
    PaintBand(painter, pixmap.rect());
    // The title is 348 wide and starts at 12, so it ends at 360 and leaves the same 12 pixels of
    // band on the right of 372. Both are 78 high, so the gradients join without a seam.
    painter.drawPixmap(12, 0, HeaderTitle().copy(0, 0, 348, 78));
    return pixmap;
}

QPixmap Flag(const QString& language)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    if (language == QLatin1String("French")) {
        // Blue takes columns 0 to 4 and red 11 to 15; the white fill shows through in the six
        // between.
        painter.fillRect(0, 0, 5, 16, QColor(0, 85, 164));
        painter.fillRect(11, 0, 5, 16, QColor(239, 65, 53));
    } else if (language == QLatin1String("German")) {
        // Stripes of 5, 6 and 5 rows add up to the 16 of the picture.
        painter.fillRect(0, 0, 16, 5, Qt::black);
        painter.fillRect(0, 5, 16, 6, QColor(221, 0, 0));
        painter.fillRect(0, 11, 16, 5, QColor(255, 206, 0));
    } else {   // a union flag, simplified
        // Any name other than the two above ends up here, not just "English".
        painter.fillRect(0, 0, 16, 16, QColor(1, 33, 105));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 3));
        painter.drawLine(0, 0, 16, 16);
        painter.drawLine(16, 0, 0, 16);
        painter.setPen(QPen(QColor(200, 16, 46), 1));
        painter.drawLine(0, 0, 16, 16);
        painter.drawLine(16, 0, 0, 16);
        // The upright cross goes over the diagonals and hides their centre. White bars 4 wide
        // under red ones 2 wide leave a white edge of one pixel on each side.
        painter.fillRect(6, 0, 4, 16, Qt::white);
        painter.fillRect(0, 6, 16, 4, Qt::white);
        painter.fillRect(7, 0, 2, 16, QColor(200, 16, 46));
        painter.fillRect(0, 7, 16, 2, QColor(200, 16, 46));
    }
    return pixmap;
}

}  // namespace artwork
