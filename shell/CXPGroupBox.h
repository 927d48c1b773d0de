#pragma once
// A group box that paints itself: a rounded frame with the caption set into its top line
// (style 0) or a rounded box with a filled caption band (any other style), with its own colours,
// caption alignment and caption font. The caption painted is always the box's title at paint
// time. Every setter stores its value, schedules a repaint and returns the box for chaining.
// GUI thread only.
#include "shell/GroupBoxGeometry.h"

#include <QColor>
#include <QFont>
#include <QGroupBox>

class CXPGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit CXPGroupBox(QWidget* parent = nullptr);
    explicit CXPGroupBox(const QString& title, QWidget* parent = nullptr);
    ~CXPGroupBox() override;

    CXPGroupBox& SetBorderColor(QColor color);
    CXPGroupBox& SetCaptionTextColor(QColor color);
    CXPGroupBox& SetBackgroundColors(QColor caption, QColor body);
    CXPGroupBox& SetBackgroundColor(QColor color);
    CXPGroupBox& SetBoxStyle(int style);
    // Stores " text " as the caption last set; the painted caption stays the box's title.
    CXPGroupBox& SetCaptionText(const QString& text);
    CXPGroupBox& SetCaptionBold(bool bold);
    // Face names longer than 31 characters are cut to 31. The character set has no meaning
    // here (all text is Unicode) and is ignored.
    CXPGroupBox& SetCaptionFaceName(const QString& faceName, quint8 charSet = 0);
    CXPGroupBox& SetCaptionUnderline(quint8 underline);
    CXPGroupBox& SetCaptionItalic(quint8 italic);
    CXPGroupBox& SetCaptionPointSize(int points);
    CXPGroupBox& SetCaptionFont(const QFont& font);
    // 1 centre, 2 right, any other value left (stored as 0).
    CXPGroupBox& SetCaptionAlignment(int alignment);

    // Where the frame, band and caption go for the current size, title and caption font.
    shell::GroupBoxGeometry CurrentGeometry() const;

    QString CaptionText() const { return m_strCaption; }
    QColor BorderColor() const { return m_clrBorder; }
    QColor CaptionBackColor() const { return m_clrCaptionBack; }
    QColor BodyBackColor() const { return m_clrBodyBack; }
    QColor CaptionTextColor() const { return m_clrCaptionText; }
    int BoxStyle() const { return m_nBoxStyle; }
    int CaptionAlignment() const { return m_nAlignment; }
    QFont CaptionFont() const { return m_fontCaption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void RebuildCaptionFont();
    QSize CaptionSize(const QString& caption) const;

    QString m_strCaption;
    QColor m_clrBorder;
    QColor m_clrCaptionBack;
    QColor m_clrBodyBack;
    QColor m_clrCaptionText{0, 0, 255};
    int m_nBoxStyle = 0;
    int m_nAlignment = 0;
    QFont m_lfCaption;    // the description the caption font is made from
    QFont m_fontCaption;  // the caption font, always made from m_lfCaption
};
