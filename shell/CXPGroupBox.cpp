/*
 * Paints a QGroupBox with its own look: a rounded 1-pixel frame, a caption patch and, for styles
 * other than 0, filled caption and body areas. Each setter stores one colour, style, alignment or
 * font part, schedules a repaint and returns the box, so calls can be chained. Font setters change
 * the working font m_lfCaption, and RebuildCaptionFont copies it to m_fontCaption, which is what
 * gets measured and drawn. paintEvent reads the title, gets the frame, caption and body rectangles
 * from shell::ComputeGroupBoxGeometry, and then draws them.
 */
#include "shell/CXPGroupBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace {

constexpr int kCornerRadius = 5;  // corner ellipses of 10 x 10 pixels
// SetCaptionFaceName keeps only this many characters of a family name.
constexpr int kMaxFaceNameChars = 31;
constexpr int kBoldWeight = 700;
constexpr int kNormalWeight = 400;

// The edges' right and bottom are exclusive, so they are subtracted as they are: left 2 and right
// 12 give a width of 10 pixels.
QRect FillRect(const shell::BoxEdges& e)
{
    return {e.left, e.top, e.right - e.left, e.bottom - e.top};
}

// A 1-pixel outline covers the edges' pixels up to right - 1 and bottom - 1.
QRect OutlineRect(const shell::BoxEdges& e)
{
    // With left 0 and right 10, the width is 9, so a 1-pixel pen ends on pixel 9 and stays inside
    // the area that FillRect would paint.
    return {e.left, e.top, e.right - e.left - 1, e.bottom - e.top - 1};
}

}  // namespace

CXPGroupBox::CXPGroupBox(QWidget* parent) : CXPGroupBox(QString(), parent)
{
}

CXPGroupBox::CXPGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent)
{
    const QPalette pal = palette();
    m_clrBorder = pal.color(QPalette::Dark);
    m_clrCaptionBack = pal.color(QPalette::Button);
    m_clrBodyBack = pal.color(QPalette::Button);
    // The caption font starts as the box's own font when it is made.
    m_lfCaption = font();
    RebuildCaptionFont();
}

CXPGroupBox::~CXPGroupBox() = default;

CXPGroupBox& CXPGroupBox::SetBorderColor(QColor color)
{
    m_clrBorder = color;
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::SetCaptionTextColor(QColor color)
{
    m_clrCaptionText = color;
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::SetBackgroundColors(QColor caption, QColor body)
{
    m_clrCaptionBack = caption;
    m_clrBodyBack = body;
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::SetBackgroundColor(QColor color)
{
    return SetBackgroundColors(color, color);
}

CXPGroupBox& CXPGroupBox::SetBoxStyle(int style)
{
    m_nBoxStyle = style;
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::SetCaptionText(const QString& text)
{
    m_strCaption = QLatin1Char(' ') + text + QLatin1Char(' ');
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::SetCaptionBold(bool bold)
{
    // 700 and 400 are the bold and normal weights on QFont's 100–900 scale.
    m_lfCaption.setWeight(static_cast<QFont::Weight>(bold ? kBoldWeight : kNormalWeight));
    RebuildCaptionFont();
    return *this;
}

CXPGroupBox& CXPGroupBox::SetCaptionFaceName(const QString& faceName, quint8 charSet)
{
    Q_UNUSED(charSet);
    m_lfCaption.setFamilies({faceName.left(kMaxFaceNameChars)});
    RebuildCaptionFont();
    return *this;
}

CXPGroupBox& CXPGroupBox::SetCaptionUnderline(quint8 underline)
{
    m_lfCaption.setUnderline(underline != 0);
    RebuildCaptionFont();
    return *this;
}

CXPGroupBox& CXPGroupBox::SetCaptionItalic(quint8 italic)
{
    m_lfCaption.setItalic(italic != 0);
    RebuildCaptionFont();
    return *this;
}

CXPGroupBox& CXPGroupBox::SetCaptionPointSize(int points)
{
    // A size of zero or less keeps the current point size, but the font is still rebuilt and the
    // box repainted.
    if (points > 0)
        m_lfCaption.setPointSize(points);
    RebuildCaptionFont();
    return *this;
}

CXPGroupBox& CXPGroupBox::SetCaptionFont(const QFont& font)
{
    m_lfCaption = font;
    RebuildCaptionFont();
    return *this;
}

CXPGroupBox& CXPGroupBox::SetCaptionAlignment(int alignment)
{
    // Any value other than 1 or 2 falls back to 0; for example, 5 is stored as 0.
    m_nAlignment = (alignment == 1 || alignment == 2) ? alignment : 0;
    update();
    return *this;
}

void CXPGroupBox::RebuildCaptionFont()
{
    m_fontCaption = m_lfCaption;
    update();
}

QSize CXPGroupBox::CaptionSize(const QString& caption) const
{
    // An empty caption measures 0 by 0, so the geometry leaves it no room.
    if (caption.isEmpty())
        return {0, 0};
    const QFontMetrics metrics(m_fontCaption);
    return {metrics.horizontalAdvance(caption), metrics.height()};
}

shell::GroupBoxGeometry CXPGroupBox::CurrentGeometry() const
{
    // Computed again on each paint, so it follows resizes and caption changes without being
    // cached.
    return shell::ComputeGroupBoxGeometry(size(), CaptionSize(title()), m_nBoxStyle, m_nAlignment);
}

void CXPGroupBox::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // The caption drawn is always the current title.
    m_strCaption = title();
    const shell::GroupBoxGeometry g = CurrentGeometry();

    QPainter painter(this);
    painter.setFont(m_fontCaption);
    painter.setPen(QPen(m_clrBorder, 1));
    if (m_nBoxStyle == 0) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(OutlineRect(g.frame), kCornerRadius, kCornerRadius);
        // The caption patch blanks the frame line behind the caption; the text stays inside it.
        painter.setClipRect(FillRect(g.caption));
        painter.fillRect(FillRect(g.caption), m_clrCaptionBack);
    } else {
        painter.setBrush(m_clrCaptionBack);
        painter.drawRoundedRect(OutlineRect(g.frame), kCornerRadius, kCornerRadius);
        painter.setBrush(m_clrBodyBack);
        // The body is painted after the rounded fill, so where the two overlap, the body colour
        // wins.
        painter.drawRect(OutlineRect(g.body));
    }
    if (!m_strCaption.isEmpty()) {
        painter.setPen(m_clrCaptionText);
        painter.drawText(FillRect(g.caption),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                         m_strCaption);
    }
}
