#pragma once
// Where a CXPGroupBox paints its frame, band and caption, as edges (right and bottom are one
// past the last pixel), for a client area, a measured caption, a box style and an alignment.
#include <QSize>

namespace shell {

struct BoxEdges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const BoxEdges&) const = default;
};

struct GroupBoxGeometry {
    // Style 0: the rounded frame, its top line through the caption's middle. Band style: the
    // rounded box filled with the caption colour.
    BoxEdges frame;
    // Band style only: the body rectangle below the band.
    BoxEdges body;
    // The caption rectangle; in style 0 also the patch that blanks the frame line.
    BoxEdges caption;
};

// Alignment 1 centre, 2 right, anything else left; style 0 or any other value (band).
GroupBoxGeometry ComputeGroupBoxGeometry(QSize client, QSize caption, int style, int alignment);

}  // namespace shell
