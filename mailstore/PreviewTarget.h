#pragma once
// Where the mail-store handler sends the preview file of an item: the preview pane implements
// it. Navigate may be called from a loader thread; the implementation hands the path to the GUI
// thread. An empty path asks for an empty preview.
#include <QString>

namespace mailstore {

class PreviewTarget {
public:
    virtual ~PreviewTarget() = default;
    virtual void Navigate(const QString& path) = 0;
};

}  // namespace mailstore
