/*
 * Draws the small pictures for the folder tree and item list in code and hands them out by index.
 * FolderImage builds all thirteen on its first in-range call, using MakeImage to paint each one
 * into a transparent 16 by 16 pixmap through DrawPicture, and keeps them for the life of the
 * process. DrawFolder and DrawEnvelope are shapes that several pictures share.
 */
#include "shell/FolderImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace shell {
namespace {

constexpr int kSize = 16;

void DrawFolder(QPainter& p, const QColor& colour)
{
    // The outline is a darker shade of the fill. The half-pixel coordinates put one-pixel
    // antialiased lines on pixel centres, which keeps them sharp.
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    // One closed outline: the tab's top runs from x 1.5 to 6.5 at y 3.5 and slopes down to the
    // body's top at y 5.5. The left edge then closes back up to the tab.
    QPainterPath tab;
    tab.moveTo(1.5, 3.5);
    tab.lineTo(6.5, 3.5);
    tab.lineTo(8.5, 5.5);
    tab.lineTo(14.5, 5.5);
    tab.lineTo(14.5, 13.5);
    tab.lineTo(1.5, 13.5);
    tab.closeSubpath();
    p.drawPath(tab);
}

void DrawEnvelope(QPainter& p, const QRectF& r)
{
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(r);
    // The two lines from the top corners to the centre draw the envelope's flap.
    p.drawLine(r.topLeft(), r.center());
    p.drawLine(r.topRight(), r.center());
}

void DrawPicture(QPainter& p, int index)
{
    const QColor folder(240, 200, 90);
    switch (index) {
    case 0:  // mail store: a drum
        p.setPen(QColor(40, 60, 120));
        p.setBrush(QColor(110, 140, 210));
        p.drawRoundedRect(QRectF(2.5, 3.5, 11, 9), 2, 2);
        p.drawLine(QPointF(3, 6.5), QPointF(13, 6.5));
        break;
    case 1:  // calendar
        p.setPen(QColor(70, 70, 70));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 3.5, 11, 10));
        p.fillRect(QRectF(3, 4, 10, 3), QColor(200, 50, 50));
        // Dots at y 8, 10 and 12 and at x 4, 7 and 10 make a three by three grid of days.
        for (int y = 8; y <= 12; y += 2)
            for (int x = 4; x <= 11; x += 3)
                p.fillRect(QRectF(x, y, 1.5, 1), QColor(70, 70, 70));
        break;
    case 2:  // drafts: folder with a pencil
        DrawFolder(p, folder);
        p.setPen(QPen(QColor(60, 60, 160), 2));
        p.drawLine(QPointF(6, 12), QPointF(12, 6));
        break;
    case 3:  // inbox: folder with an envelope
        DrawFolder(p, folder);
        DrawEnvelope(p, QRectF(5.5, 7.5, 7, 5));
        break;
    case 4:  // journal: book with a clock
        p.setPen(QColor(60, 40, 20));
        p.setBrush(QColor(150, 100, 60));
        p.drawRect(QRectF(2.5, 2.5, 10, 12));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(5.5, 5.5, 6, 6));
        p.drawLine(QPointF(8.5, 8.5), QPointF(8.5, 6.5));
        break;
    case 5:  // note: a sticky note
        p.setPen(QColor(150, 140, 40));
        p.setBrush(QColor(250, 240, 120));
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        break;
    case 6:  // outbox: folder with an arrow
        DrawFolder(p, folder);
        p.setPen(QPen(QColor(30, 120, 30), 2));
        p.drawLine(QPointF(5, 10), QPointF(12, 10));
        p.drawLine(QPointF(9, 7), QPointF(12, 10));
        p.drawLine(QPointF(9, 13), QPointF(12, 10));
        break;
    case 7:  // sent items: folder with a sent message
        DrawFolder(p, folder);
        DrawEnvelope(p, QRectF(6.5, 6.5, 7, 5));
        p.setPen(QPen(QColor(30, 120, 30), 1.5));
        p.drawLine(QPointF(2, 12), QPointF(6, 9));
        break;
    case 8:  // tasks: clipboard with a check mark
        p.setPen(QColor(90, 70, 40));
        p.setBrush(QColor(230, 220, 200));
        p.drawRect(QRectF(3.5, 2.5, 9, 12));
        p.setPen(QPen(QColor(30, 140, 30), 2));
        p.drawLine(QPointF(5, 9), QPointF(7, 11));
        p.drawLine(QPointF(7, 11), QPointF(11, 6));
        break;
    // Indexes 9 and 10 draw the same plain folder.
    case 9:
    case 10:  // plain folder
        DrawFolder(p, folder);
        break;
    case 11:  // paper clip
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(5, 2, 6, 12), 3, 3);
        p.drawLine(QPointF(8, 5), QPointF(8, 11));
        break;
    case 12:  // contact card
        p.setPen(QColor(60, 60, 60));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.setBrush(QColor(90, 130, 200));
        p.drawEllipse(QRectF(3, 5, 4, 4));
        p.drawLine(QPointF(9, 6.5), QPointF(13, 6.5));
        p.drawLine(QPointF(9, 9.5), QPointF(13, 9.5));
        break;
    // Any other index paints nothing and leaves the pixmap transparent.
    default:
        break;
    }
}

QIcon MakeImage(int index)
{
    QPixmap pixmap(kSize, kSize);
    // The pixmap is filled transparent first because a new QPixmap's contents are undefined and
    // the area around each shape must show the view behind it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawPicture(painter, index);
    // Painting ends before the pixmap becomes an icon, so the icon gets the finished picture.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

QIcon FolderImage(int index)
{
    // This check comes before the static array, so an index such as -1 or 13 returns a null icon
    // and never reads outside the array.
    if (index < 0 || index >= kFolderImageCount)
        return {};
    // Built once, on the first in-range call; C++ runs a local static's initializer only once.
    static const std::array<QIcon, kFolderImageCount> images = [] {
        std::array<QIcon, kFolderImageCount> all;
        for (int i = 0; i < kFolderImageCount; ++i)
            all[static_cast<std::size_t>(i)] = MakeImage(i);
        return all;
    }();
    return images[static_cast<std::size_t>(index)];
}

}  // namespace shell
