// What the results worker asks of the main window for the duplicates of a scan. Every method
// runs on the main thread (the worker reaches it through IMainThreadCalls and waits for the
// answer); the main window fills it in, tools and tests use one without windows.
#pragma once

#include "engine/records.h"

#include <cstdint>
#include <functional>
#include <vector>

// What the results window is given: its rows (the duplicates set aside, then their originals),
// how many of each, and the summary of the scan that found them.
struct STR_RESULTS_INPUT {
    std::vector<STR_FILE_ITEM> Items;
    int32_t DuplicatesCount = 0;
    int32_t OriginalsCount = 0;
    STR_SCAN_ITEM Scan;
};

class IDuplicateActions {
public:
    // Asks the user about the duplicate; the answer is a DuplicateAction (ActionPrompt: skip
    // it), any other value when the prompt could not be shown.
    virtual int32_t Prompt(const STR_FILE_ITEM& duplicate) = 0;
    // Asks the same without waiting for the answer: answer is called once, on the main thread,
    // with what Prompt would return (or never, when the question is dropped because the session
    // ends). A window shows its prompt and returns at once, so that the main thread runs no
    // event loop of its own while the user decides. Without a window the answer is Prompt's.
    virtual void BeginPrompt(const STR_FILE_ITEM& duplicate, const std::function<void(int32_t)>& answer)
    {
        answer(Prompt(duplicate));
    }
    // Deletes the message from the store, or marks it read; 1 when the store did it. The item
    // names the store's folder and message id, and the file the scan compared, which the store's
    // id must still name.
    virtual int32_t DeleteMessage(const STR_FILE_ITEM& item) = 0;
    virtual int32_t MarkMessage(const STR_FILE_ITEM& item) = 0;
    // A run of deletes and marks has ended: the store writes what it may still hold back.
    virtual void CommitStoreChanges() {}
    // After each duplicate acted on: how many are still to come (mode: the worker's action).
    virtual void ActionsPending(size_t /*pending*/, int32_t /*mode*/) {}
    // The scan summary (mode 3 when the worker is done).
    virtual void UpdateScanSummary(int32_t mode) = 0;
    // Opens the results window over the rows (taken over: a list of 200,000 rows is not copied).
    virtual void OpenResults(STR_RESULTS_INPUT input) = 0;

protected:
    ~IDuplicateActions() = default;
};
