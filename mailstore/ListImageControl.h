#pragma once
// An optional addition to ListControl for lists that show pictures in cells: the item list
// implements it so that the handler can put the paper clip (image 11) into the "Attachment"
// column. The handler finds it with dynamic_cast; a list without it shows no picture there.
namespace mailstore {

class ListImageControl {
public:
    virtual ~ListImageControl() = default;
    // `image` -1: no picture.
    virtual void SetItemImage(int row, int column, int image) = 0;
};

}  // namespace mailstore
