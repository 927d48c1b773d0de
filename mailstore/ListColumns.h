#pragma once
// The columns of the lists the mail-store handler fills, defined here once: the numbers by which
// the handler (and the conversion run after it) writes and reads the cells, and each column's
// heading and initial width. The item list (shell's CListviewmails) and the conversion view's two
// lists (conversion's Cviewpdfconversion) lay themselves out from these tables. The columns MUST
// NOT be reordered: rows are written and read by number.
#include <array>

namespace mailstore {

struct ColumnLayout {
    const char* heading;
    int width;  // pixels; 0: hidden
};

}  // namespace mailstore

// ItemListColumns: the item list, one row per item of the folder shown (FillItemList).
enum ItemListColumns : int {
    ColSender = 0,
    ColSubject = 1,
    ColTo = 2,
    ColCC = 3,
    ColBCC = 4,
    ColCreate = 5,
    ColModification = 6,
    ColAttachment = 7,
    ColEntryID = 8,
    ItemListColumnCount = 9,
};
inline constexpr std::array<mailstore::ColumnLayout, ItemListColumnCount> kItemListColumns = {{
    {"Sender", 150},
    {"Subject", 150},
    {"To", 150},
    {"CC", 120},
    {"BCC", 120},
    {"Create", 120},
    {"Modification", 120},
    {"Attachment", 120},
    {"EntryID", 0},  // the item's EntryID, for the program
}};

// ConversionMailColumns: the conversion view's item list, one row per selected item
// (AddItemToConversionList); the run writes the status and the saved PDF's path.
enum ConversionMailColumns : int {
    MailFolderName = 0,
    MailSender,
    MailSubject,
    MailTo,
    MailCC,
    MailBCC,
    MailCreate,
    MailEntryID,
    MailStatus,
    MailDestinationPath,
    ConversionMailColumnCount
};
inline constexpr std::array<mailstore::ColumnLayout, ConversionMailColumnCount>
    kConversionMailColumns = {{
        {"Folder Name", 100},
        {"Sender", 100},
        {"Subject", 100},
        {"To", 100},
        {"CC", 100},
        {"BCC", 100},
        {"Create", 100},
        {"EntryID", 0},  // the run's key
        {"Status", 100},
        {"Destination Path", 248},
    }};

// ConversionFolderColumns: the conversion view's folder list, one row per checked folder
// (AddCheckedFoldersToConversionList); ConvertFolderItems writes the status, subject and progress.
enum ConversionFolderColumns : int {
    FolderName = 0,
    FolderStatus,
    FolderSubject,
    FolderProgress,
    ConversionFolderColumnCount
};
inline constexpr std::array<mailstore::ColumnLayout, ConversionFolderColumnCount>
    kConversionFolderColumns = {{
        {"Folder Name", 200},  // the FolderPath; the run's key
        {"Status", 200},
        {"Subject", 200},
        {"Progress (%)", 100},
    }};
