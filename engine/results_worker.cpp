#include "engine/results_worker.h"

#include <exception>
#include <system_error>
#include <thread>
#include <unordered_set>

void CountHandledDuplicate(const STR_WORKER_COUNTERS& counters, int32_t action, bool storeDone, uint32_t size)
{
    if (STR_SCAN_ITEM* scan = counters.CurrentScan) {
        if (action == ActionDelete && storeDone)
            ++scan->DuplicatesDeleted;
        else if (action == ActionMark && storeDone)
            ++scan->DuplicatesMarked;
        else if (action == ActionDisplay)
            ++scan->DuplicatesDisplayed;
        ++scan->DuplicatesHandled;
    }
    if (counters.SessionDuplicates)
        ++*counters.SessionDuplicates;
    if (counters.SessionDuplicateBytes)
        *counters.SessionDuplicateBytes += size;
}

cwtResults::cwtResults(IMainThreadCalls& calls, IDuplicateActions& actions, const STR_WORKER_COUNTERS& counters,
                       bool displayOriginals)
    : m_calls(calls), m_actions(actions), m_counters(counters), m_bDisplayOriginals(displayOriginals)
{
}

void cwtResults::PostJob()
{
    try {
        std::thread([self = shared_from_this()] { self->OnProcessDuplicates(); }).detach();
        return;
    } catch (const std::exception&) {
        // No thread (or no shared owner): the job runs here.
    }
    OnProcessDuplicates();
}

void cwtResults::HandleDuplicate(const STR_FILE_ITEM& duplicate)
{
    int32_t action = m_nAction;
    if (action == ActionPrompt)
        m_calls.Call([&] { action = m_actions.Prompt(duplicate); });
    if (action == ActionDisplay) {
        m_DisplayItems.push_back(duplicate);
        m_OriginalPaths.push_back(duplicate.OriginalFilePath);
    }
    // The store action and the counting run together on the main thread.
    m_calls.Call([&] {
        bool done = false;
        if (action == ActionDelete)
            done = m_actions.DeleteMessage(duplicate) == 1;
        else if (action == ActionMark)
            done = m_actions.MarkMessage(duplicate) == 1;
        CountHandledDuplicate(m_counters, action, done, duplicate.Size);
    });
}

void cwtResults::SetAsideForDisplay()
{
    // Displaying changes nothing in the store: the rows are set aside here and counted on the
    // main thread in one call, not in one round trip per duplicate.
    size_t setAside = 0;
    auto countSetAside = [&] {
        m_calls.Call([&] {
            for (size_t i = 0; i < setAside; ++i)
                CountHandledDuplicate(m_counters, ActionDisplay, false, m_Duplicates[i].Size);
        });
    };
    try {
        m_DisplayItems.reserve(m_DisplayItems.size() + m_Duplicates.size());
        for (; setAside < m_Duplicates.size(); ++setAside) {
            m_DisplayItems.push_back(m_Duplicates[setAside]);
            m_OriginalPaths.push_back(m_Duplicates[setAside].OriginalFilePath);
        }
    } catch (const std::exception&) {
        countSetAside();
        throw;
    }
    countSetAside();
}

void cwtResults::OpenResults()
{
    // The rows set aside are needed no more here: they move to the window.
    STR_RESULTS_INPUT input;
    input.DuplicatesCount = static_cast<int32_t>(m_DisplayItems.size());
    input.Items = std::move(m_DisplayItems);
    m_DisplayItems.clear();
    if (m_bDisplayOriginals) {
        const std::unordered_set<std::u16string> originalPaths(m_OriginalPaths.begin(), m_OriginalPaths.end());
        for (const auto& [key, item] : m_DuplicateMap) {
            if (item.DuplicateCount != 0 && originalPaths.count(item.FilePath) != 0) {
                input.Items.push_back(item);
                ++input.OriginalsCount;
            }
        }
    }
    m_calls.Call([&] {
        if (m_counters.CurrentScan)
            input.Scan = *m_counters.CurrentScan;
        m_actions.OpenResults(input);
    });
}

void cwtResults::OnProcessDuplicates()
{
    try {
        if (m_nAction == ActionDisplay)
            SetAsideForDisplay();
        else
            for (const STR_FILE_ITEM& duplicate : m_Duplicates)
                HandleDuplicate(duplicate);
        m_calls.Call([&] { m_actions.UpdateScanSummary(3); });
        if (!m_DisplayItems.empty())
            OpenResults();
    } catch (const std::exception&) {
        // Out of memory while copying rows: the worker ends with what it has done.
    }
    m_bFinished = true;
}
