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
// the store no longer finds is left to the store, whose refusal is logged as above. The store is
// then told which file the scan keyed, and checks it again at the step that acts (it takes the
// file away from its path before it moves it to the trash, and looks at it right before it writes
// the mark): a file another program replaced or changed in between is left alone (put back, never
// over a newer file at its path), and the refusal is logged as a changed file, with where the
// file went when it could not go back to its path.
//
// The checks and the action run under the store's lock across processes (when the store has
// one), so that two programs acting on one store at once, such as two scans that choose
// originals differently, cannot each delete the other's original between its check and its
// action; a store that cannot be locked is not acted on (logged, result 0). The lock is tried
// without blocking and tried again while another holds it: after a moment the caller is told
// what the action waits for, and after a time limit the action is refused like one on a store
// that cannot be locked.
#pragma once

#include "engine/records.h"
#include "platform/storecom/storecom.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// How an action waits for the store's lock while another program holds it; one per caller,
// kept across its actions.
struct STR_STORE_LOCK_WAIT {
    std::chrono::milliseconds Limit {60000};     // then the action is refused
    std::chrono::milliseconds NoticeAfter {1000}; // then Waiting is told (half-way to a shorter Limit)
    std::chrono::milliseconds Retry {50};        // between two tries
    // Told once per wait that lasts NoticeAfter: the text that says what is waited for.
    std::function<void(const std::u16string&)> Waiting;
    // Told when such a wait is over: the lock was taken or the action refused.
    std::function<void()> Ended;
    // Lets a pause between two tries pass (a window keeps itself painted here); a plain sleep
    // when empty.
    std::function<void(std::chrono::milliseconds)> Pause;
    // A wait ran to its limit: until the lock is taken again or the run of actions ends
    // (CommitStoreChanges), the next actions try once and do not wait, so that a run is refused
    // within one limit.
    bool GaveUp = false;
};

// The text Waiting is told for the store in the folder.
std::u16string StoreLockWaitText(const std::u16string& storeFolder, std::chrono::milliseconds limit);

// item: the message's file item (its folder id, message id, path and file stamp; for a
// duplicate, its original's). wait: how to wait for the store's lock (null: the limit alone,
// nobody told).
int OnDeleteMessage(IStoreNamespace* store, const STR_FILE_ITEM& item, const std::u16string& errorsFile,
                    STR_STORE_LOCK_WAIT* wait = nullptr);
int OnMarkMessage(IStoreNamespace* store, const STR_FILE_ITEM& item, const std::u16string& errorsFile,
                  STR_STORE_LOCK_WAIT* wait = nullptr);

// For tests: called under the store's lock when an action's checks have passed, right before
// the store is asked to act (null: nothing).
void SetStoreActionCheckedHook(void (*hook)());

// Has the store write what it may hold back of the read marks and deletion records of the actions
// so far (a store that answers an action only once it is written holds nothing back, and tidies
// its files here): called when a run of actions ends. 1 when they are written
// (or the store keeps nothing back); 0 when they could not be, with the entry "Error: Message
// states could not be saved." in the error log. A null store gives 0 without an entry. The
// writing waits for the store's lock as an action does; the run of actions is over for wait.
int CommitStoreChanges(IStoreNamespace* store, const std::u16string& errorsFile, STR_STORE_LOCK_WAIT* wait = nullptr);
