/*
 * Paints the icon with QPainter in layers, back to front: sheet, text lines, bubble, pen stroke.
 * MakeAppIcon repeats the drawing for five sizes.
 */
#include "msgedit/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QPixmap AppIconPixmap(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap's contents are undefined, so the background has to be cleared.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Coordinates are on a 32-unit grid: at size 48, s is 1.5 and the sheet's corner (5, 2) lands at
  // (7.5, 3).
  const qreal s = size / 32.0;

  // The sheet, with its corner folded.
  QPainterPath sheet;
  sheet.moveTo(5 * s, 2 * s);
  sheet.lineTo(20 * s, 2 * s);
  sheet.lineTo(27 * s, 9 * s);
  sheet.lineTo(27 * s, 30 * s);
  sheet.lineTo(5 * s, 30 * s);
  sheet.closeSubpath();
  p.setPen(QPen(QColor(0x33, 0x44, 0x66), 1.2 * s));
  p.setBrush(QColor(0xF8, 0xF4, 0xE8));
  p.drawPath(sheet);
  p.setBrush(QColor(0xD8, 0xD0, 0xB8));
  p.drawPolygon(
      QPolygonF({QPointF(20 * s, 2 * s), QPointF(20 * s, 9 * s), QPointF(27 * s, 9 * s)}));

  // Lines of text.
  p.setPen(QPen(QColor(0x88, 0x88, 0x99), 1.5 * s));
  for (int i = 0; i < 4; ++i)
    p.drawLine(QPointF(8 * s, (13 + 4 * i) * s), QPointF(22 * s, (13 + 4 * i) * s));

  // The speech bubble with a pen stroke in it: a message being edited.
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(13 * s, 17 * s, 17 * s, 11 * s), 3 * s, 3 * s);
  // The tail's top edge, at 27, lies inside the bubble, which ends at 28; simplified() merges the
  // two, or the overlap would stay unfilled with outlines crossing it.
  bubble.moveTo(16 * s, 27 * s);
  bubble.lineTo(14 * s, 31 * s);
  bubble.lineTo(20 * s, 27 * s);
  p.setPen(QPen(QColor(0x8B, 0x1A, 0x1A), 1.2 * s));
  p.setBrush(QColor(0xC8, 0x30, 0x30));
  p.drawPath(bubble.simplified());
  p.setPen(QPen(Qt::white, 2 * s, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(17 * s, 25 * s), QPointF(26 * s, 20 * s));
  return pixmap;
}

QIcon MakeAppIcon() {
  QIcon icon;
  for (int size : {32, 48, 64, 128, 256}) icon.addPixmap(AppIconPixmap(size));
  return icon;
}
