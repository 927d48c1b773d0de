#pragma once
// The dispatch numbers of the mail library and its profile manager: one constant per operation,
// named after the object kind and the operation. The library's objects answer them and the mail
// side calls them; both take them from here. The numbers are fixed by the library: never renumber.
#include "platform/dispatch/DispatchTypes.h"

namespace platform::mailapi::dispid {

// Session ("Redemption.RDOSession").
inline constexpr DISPID kSessionProfileName = 1;            // property read: text
inline constexpr DISPID kSessionLoggedOn = 2;               // property read: boolean
inline constexpr DISPID kSessionLogon = 4;                  // method: six variants
inline constexpr DISPID kSessionStores = 6;                 // property read: store collection
inline constexpr DISPID kSessionLogoff = 18;                // method
inline constexpr DISPID kSessionProfileNames = 0x60020018;  // property read: name collection
inline constexpr DISPID kSessionVersion = 0x6002001D;       // property read: text
inline constexpr DISPID kSessionParentWindow = 0x6002002B;  // property write: window handle

// Profile-name collection (the session's).
inline constexpr DISPID kNamesCount = 0x60020000;  // property read: integer
inline constexpr DISPID kNamesItem = 0x60020002;   // method: position from 1 -> text

// Store collection (the session's).
inline constexpr DISPID kStoresCount = 2;    // property read: integer
inline constexpr DISPID kStoresDefault = 4;  // property read: store
inline constexpr DISPID kStoresAddPst = 5;   // method: path, variant 1, variant "" -> store

// Store.
inline constexpr DISPID kStoreClose = 6;         // method
inline constexpr DISPID kStoreLookup = 7;        // method: EntryID, flags -> item
inline constexpr DISPID kStoreFolderLookup = 8;  // method: EntryID, flags -> folder
inline constexpr DISPID kStoreName = 10;         // property read: text
inline constexpr DISPID kStoreRoot = 104;        // property read: root folder

// Folder.
inline constexpr DISPID kFolderName = 0;       // property read: text
inline constexpr DISPID kFolderItems = 17;     // property read: item collection
inline constexpr DISPID kFolderFolders = 18;   // property read: child-folder collection
inline constexpr DISPID kFolderEntryId = 201;  // property read: text

// Child-folder collection (a folder's).
inline constexpr DISPID kFoldersCount = 1;  // property read: integer
inline constexpr DISPID kFoldersAdd = 4;    // method: name, variant folder class -> folder
inline constexpr DISPID kFoldersFirst = 5;  // method -> folder or none
inline constexpr DISPID kFoldersNext = 7;   // method -> folder or none

// Item collection (a folder's).
inline constexpr DISPID kItemsCount = 1;  // property read: integer
inline constexpr DISPID kItemsItem = 9;   // method: variant position from 1 -> item

// Item: property reads unless marked.
inline constexpr DISPID kItemSubject = 0;
inline constexpr DISPID kItemBcc = 9;
inline constexpr DISPID kItemPlainBody = 11;
inline constexpr DISPID kItemCc = 14;
inline constexpr DISPID kItemCreated = 18;   // date
inline constexpr DISPID kItemModified = 29;  // date
inline constexpr DISPID kItemClass = 30;
inline constexpr DISPID kItemSender = 52;
inline constexpr DISPID kItemSent = 57;  // date
inline constexpr DISPID kItemTo = 64;
inline constexpr DISPID kItemRtfBody = 69;
inline constexpr DISPID kItemSaveAs = 72;       // method: path, variant file type
inline constexpr DISPID kItemAttachments = 73;  // attachment collection
inline constexpr DISPID kItemPrint = 85;        // method: variant window handle
inline constexpr DISPID kItemEntryId = 201;

// Attachment collection (an item's).
inline constexpr DISPID kAttachmentsCount = 80;          // property read: integer
inline constexpr DISPID kAttachmentsFirst = 0x6002000B;  // method -> attachment or none
inline constexpr DISPID kAttachmentsNext = 0x6002000D;   // method -> attachment or none

// Attachment.
inline constexpr DISPID kAttachmentSave = 11;       // method: full path
inline constexpr DISPID kAttachmentFileName = 104;  // property read: text
inline constexpr DISPID kAttachmentItem = 112;      // property read: the item it holds, or none

// Profile collection ("ProfMan.Profiles").
inline constexpr DISPID kProfilesCount = 1;   // property read: integer
inline constexpr DISPID kProfilesItem = 2;    // property read: variant position from 1 -> profile
inline constexpr DISPID kProfilesAdd = 3;     // method: name, false, false, window -> profile
inline constexpr DISPID kProfilesRemove = 4;  // method: variant position from 1

// Profile.
inline constexpr DISPID kProfileName = 1;      // property read: text
inline constexpr DISPID kProfileServices = 5;  // property read: service collection

// Service collection (a profile's).
inline constexpr DISPID kServicesAdd = 3;  // method: provider, display name, false, window

// Service.
inline constexpr DISPID kServiceConfigure = 7;  // method: 0, window, property bag

// Values the calls pass.
inline constexpr int kLookupFlags = 16;  // the flags of an item or folder lookup
inline constexpr int kSaveAsMht = 1027;  // the file type of save as file: an MHT file

// Property bag ("ProfMan.PropertyBag").
inline constexpr DISPID kPropertyBagAdd = 3;  // method: tag, variant value
// The one tag the bag carries: the path of a personal folders file (PR_PST_PATH).
inline constexpr int kPrPstPath = 0x6700001E;

}  // namespace platform::mailapi::dispid
