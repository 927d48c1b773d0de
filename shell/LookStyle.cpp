#include "shell/LookStyle.h"

#include <QPainter>
#include <QStyleOption>

#include <algorithm>

namespace shell {
namespace {

// Calls `use` with a copy of the option, kept as its own kind: the base style reads the fields
// of that kind, and QStyleOption has no virtual destructor to delete a copy through its base.
template <class Use>
void WithCopyOf(const QStyleOption* option, Use&& use)
{
    if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
        QStyleOptionViewItem copy(*item);
        use(copy);
    } else if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        QStyleOptionButton copy(*button);
        use(copy);
    } else {
        QStyleOption copy(*option);
        use(copy);
    }
}

QPalette::ColorGroup GroupOf(const QStyleOption* option)
{
    if (!(option->state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option->state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

}  // namespace

LookStyle::LookStyle(QStyle* base) : QProxyStyle(base)
{
}

LookStyle::~LookStyle() = default;

void LookStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const
{
    if (element == PE_IndicatorItemViewItemCheck && (option->state & State_NoChange)) {
        DrawPartlyChecked(option, painter, widget);
        return;
    }
    if (element == PE_IndicatorBranch) {
        DrawBranch(option, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void LookStyle::DrawPartlyChecked(const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    // The empty box of the look, with a square in the text colour in its middle.
    WithCopyOf(option, [&](QStyleOption& empty) {
        empty.state = (option->state & ~State_NoChange) | State_Off;
        QProxyStyle::drawPrimitive(PE_IndicatorItemViewItemCheck, &empty, painter, widget);
    });
    const QRect box = option->rect;
    const int side = std::max(3, std::min(box.width(), box.height()) / 2 - 1);
    QRect square(0, 0, side, side);
    square.moveCenter(box.center());
    painter->fillRect(square, option->palette.color(GroupOf(option), QPalette::Text));
}

void LookStyle::DrawBranch(const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const
{
    // The base styles draw arrows and lines in the window text colour, which the dark look
    // makes light for its bars; a tree draws them on its own background, as it draws its text.
    const bool selected = (option->state & State_Selected)
                          && styleHint(SH_ItemView_ShowDecorationSelected, option, widget) != 0;
    const QPalette::ColorGroup group = GroupOf(option);
    const QColor ink = option->palette.color(group,
                                             selected ? QPalette::HighlightedText : QPalette::Text);
    WithCopyOf(option, [&](QStyleOption& branch) {
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Dark})
            branch.palette.setColor(group, role, ink);
        QProxyStyle::drawPrimitive(PE_IndicatorBranch, &branch, painter, widget);
    });
}

}  // namespace shell
