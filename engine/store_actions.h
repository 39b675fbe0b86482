// The two store actions of the main dialog, without a window: delete one message, or mark it
// read, through the mail client's store interface. Each returns 1 when the store carried the
// action out and 0 otherwise; a refusal by the store appends a two-line entry to the error log.
// A null store (released by End Session or closing) gives 0 without touching anything.
//
// Before either action the message's file is checked: the file the store's id names now must be
// the file the scan compared (the same path, and the same file with the same size and times of
// last change and status change as when it was keyed). A duplicate's original is checked the
// same way, and must be there too: no action takes the last copy of a message. Otherwise nothing
// is done, an entry ("Error: Message file ..." or "Error: The original of this message ...")
// with the folder and the file is appended to the error log, and the result is 0. A message file
// the store no longer finds is left to the store, whose refusal is logged as above.
//
// The checks and the action run under the store's lock across processes (when the store has
// one), so that two programs acting on one store at once, such as two scans that choose
// originals differently, cannot each delete the other's original between its check and its
// action; a store that cannot be locked is not acted on (logged, result 0).
#pragma once

#include "engine/records.h"
#include "platform/storecom/storecom.h"

#include <cstdint>
#include <string>

// item: the message's file item (its folder id, message id, path and file stamp; for a
// duplicate, its original's).
int OnDeleteMessage(IStoreNamespace* store, const STR_FILE_ITEM& item, const std::u16string& errorsFile);
int OnMarkMessage(IStoreNamespace* store, const STR_FILE_ITEM& item, const std::u16string& errorsFile);

// Has the store write the read marks and deletion records of the actions so far (by itself it
// writes them only at a change made a second or more after the first one held back, and when
// it is released): called when a run of actions ends. 1 when they are written
// (or the store keeps nothing back); 0 when they could not be, with the entry "Error: Message
// states could not be saved." in the error log. A null store gives 0 without an entry.
int CommitStoreChanges(IStoreNamespace* store, const std::u16string& errorsFile);
