#include "shell/GroupBoxGeometry.h"

namespace shell {
namespace {

constexpr int kFrameIndent = 10;  // caption inset from the frame's ends in style 0
constexpr int kBandIndent = 2;    // caption inset inside the band
constexpr int kBandExtra = 4;     // the band is the caption's height plus this

int CaptionLeft(const BoxEdges& r, int cx, int alignment, int indent)
{
    switch (alignment) {
    case 1:
        return r.left + (r.right - r.left - cx) / 2;  // integer division toward zero
    case 2:
        return r.right - indent - cx;
    default:
        return r.left + indent;
    }
}

}  // namespace

GroupBoxGeometry ComputeGroupBoxGeometry(QSize client, QSize caption, int style, int alignment)
{
    const BoxEdges r{1, 1, client.width() - 1, client.height() - 1};
    const int cx = caption.width();
    const int cy = caption.height();
    GroupBoxGeometry g;
    if (style == 0) {
        g.frame = {r.left, r.top + cy / 2, r.right, r.bottom};
        const int left = CaptionLeft(r, cx, alignment, kFrameIndent);
        g.caption = {left, r.top, left + cx, r.top + cy};
    } else {
        g.frame = r;
        g.body = {r.left, r.top + cy + kBandExtra, r.right, r.bottom};
        const int left = CaptionLeft(r, cx, alignment, kBandIndent);
        g.caption = {left, r.top + kBandIndent, left + cx, r.top + kBandIndent + cy};
    }
    return g;
}

}  // namespace shell
