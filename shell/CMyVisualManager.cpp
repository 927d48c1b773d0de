/*
 * Draws the program's own toolbar look on top of the blue Office 2007 style. drawControl sends
 * every toolbar draw through OnFillBarBackground, which fills the plain background and, for a
 * docked CBCGPMSMToolBar, adds the strip and then the logo. Both pictures are loaded once at
 * construction, and a picture that failed to load is skipped.
 */
#include "shell/CMyVisualManager.h"

#include "shell/CBCGPMSMToolBar.h"
#include "shell/FrameTexts.h"

#include <QPainter>
#include <QStyleOption>

namespace {
constexpr int kLogoRightGap = 30;
constexpr int kLogoRaise = 3;
}  // namespace

CMyVisualManager::CMyVisualManager()
    : Office2007Style(shell::Blue),
      m_strip(shell::kToolbarStripImage),
      m_logo(shell::kToolbarLogoImage)
{
}

CMyVisualManager::~CMyVisualManager() = default;

QPoint CMyVisualManager::LogoPosition(const QRect& clientRect, QSize logoSize)
{
    // The right edge counts one past the last pixel; the left edge is subtracted once more,
    // which only matters for a bar that does not start at 0.
    const int right = clientRect.left() + clientRect.width();
    // With a client rectangle of 0,0 600x62 and a 95-pixel logo, this gives x = 600 - 95 - 0 - 30
    // = 475 and y = -3, so the logo sits 30 pixels from the right and 3 above the top.
    return {right - logoSize.width() - clientRect.left() - kLogoRightGap,
            clientRect.top() - kLogoRaise};
}

void CMyVisualManager::OnFillBarBackground(QPainter* painter, const QWidget* bar,
                                           const QRect& clientRect, QRect clipRect,
                                           bool nonClient) const
{
    Q_UNUSED(nonClient);
    // A painter without a clip reports an empty bounding rectangle, so this fallback paints the
    // whole bar.
    if (clipRect.isEmpty())
        clipRect = clientRect;
    // The clip is set on a saved state and restored at the end, so it does not limit later drawing
    // with the same painter.
    painter->save();
    painter->setClipRect(clipRect);
    FillBarBackground(painter, clientRect);
    const auto* toolbar = qobject_cast<const CBCGPMSMToolBar*>(bar);
    // A floating toolbar gets only the plain fill.
    if (toolbar != nullptr && !toolbar->isFloating()) {
        if (!m_strip.isNull()) {
            const int width = clientRect.left() + clientRect.width();
            painter->drawPixmap(QRect(clientRect.topLeft(), QSize(width, m_strip.height())),
                                m_strip);
        }
        if (!m_logo.isNull())
            painter->drawPixmap(LogoPosition(clientRect, m_logo.size()), m_logo);
    }
    painter->restore();
}

void CMyVisualManager::drawControl(ControlElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const
{
    if (element == CE_ToolBar) {
        // The painter's current clip bounds serve as the clip rectangle, and toolbars skip the
        // base style's drawing entirely.
        OnFillBarBackground(painter, widget, option->rect, painter->clipBoundingRect().toRect(),
                            false);
        return;
    }
    Office2007Style::drawControl(element, option, painter, widget);
}
