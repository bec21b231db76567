#pragma once

#include <QPixmap>

// The window's pictures, drawn in code at the sizes the layout expects.
namespace artwork {

QPixmap HeaderBand();      // 270 x 78: the header's background, stretched to the right edge
QPixmap HeaderTitle();     // 348 x 78: the product name on the header
QPixmap FooterBand();      // 1 x 60: the footer's background, stretched across
QPixmap FooterBadge();     // 42 x 42: beside the hint panel
QPixmap AddIcon();         // 16 x 16 button images
QPixmap RemoveIcon();
QPixmap RemoveAllIcon();
QPixmap AboutBanner();     // 372 x 78
QPixmap Flag(const QString& language);   // 16 x 16: "English", "French", "German"

}  // namespace artwork
