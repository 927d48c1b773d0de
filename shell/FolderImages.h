#pragma once
// The 16 by 16 pictures shared by the folder tree and the item list, by image index: 0 a mail
// store, 1 calendar, 2 drafts, 3 inbox, 4 journal, 5 note, 6 outbox, 7 sent items, 8 tasks,
// 9 (unused), 10 plain folder, 11 paper clip (an item with attachments), 12 contact card.
// Drawn by the program itself; GUI thread only.
#include <QIcon>

namespace shell {

constexpr int kFolderImageCount = 13;
constexpr int kImageStore = 0;
constexpr int kImageAttachment = 11;

// The picture at `index`; a null icon for an index outside 0..12 (-1: no picture).
QIcon FolderImage(int index);

}  // namespace shell
