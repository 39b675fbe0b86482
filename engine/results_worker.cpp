#include "engine/results_worker.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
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

cwtResults::~cwtResults()
{
    m_bStop = true;
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach(); // cannot happen while the owner joins first; never terminate
        else
            m_thread.join();
    }
}

void cwtResults::PostJob()
{
    if (m_thread.joinable())
        return; // one job per worker
    try {
        m_thread = std::thread([this] { OnProcessDuplicates(); });
        return;
    } catch (const std::system_error&) {
        // No thread: the job runs here.
    }
    OnProcessDuplicates();
}

void cwtResults::WaitUntilDone(const std::function<void()>& pump)
{
    while (!IsFinished())
        pump();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool cwtResults::LetGoOfListsUntil(std::chrono::steady_clock::time_point until)
{
    return FreeSomeUntil(m_DisplayItems, until) && FreeSomeUntil(m_Duplicates, until) &&
           FreeSomeUntil(m_OriginalPaths, until) && m_mapRunEnds.FreeSomeUntil(m_DuplicateMap, until);
}

bool cwtResults::LetGoOfRunEndsUntil(std::chrono::steady_clock::time_point until)
{
    return m_mapRunEnds.FreeKeptUntil(until);
}

namespace {

// The user's answer to one prompt, handed from the main thread to the waiting worker. Shared, as
// a prompt may still answer after the worker has stopped waiting.
struct CPromptAnswer {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<int32_t> action;
};

// How often a worker waiting for an answer looks whether it is asked to stop.
constexpr std::chrono::milliseconds kStopCheckInterval{20};

} // namespace

std::optional<int32_t> cwtResults::AskUser(const STR_FILE_ITEM& duplicate)
{
    auto answer = std::make_shared<CPromptAnswer>();
    m_calls.Call([&] {
        m_actions.BeginPrompt(duplicate, [answer](int32_t action) {
            std::lock_guard<std::mutex> lock(answer->mutex);
            if (!answer->action)
                answer->action = action;
            answer->answered.notify_all();
        });
    });
    std::unique_lock<std::mutex> lock(answer->mutex);
    while (!answer->action) {
        if (m_bStop)
            return std::nullopt;
        answer->answered.wait_for(lock, kStopCheckInterval);
    }
    return answer->action;
}

void cwtResults::HandleDuplicate(const STR_FILE_ITEM& duplicate)
{
    int32_t action = m_nAction;
    if (action == ActionPrompt) {
        // The main thread only shows the prompt; the worker waits here for the user's answer.
        const std::optional<int32_t> answer = AskUser(duplicate);
        if (!answer || m_bStop)
            return; // the session ends: an open prompt counts as cancelled
        action = *answer;
    }
    if (action == ActionDisplay) {
        m_DisplayItems.push_back(duplicate);
        m_OriginalPaths.push_back(duplicate.OriginalFilePath.Raw());
    }
    // The store action and the counting run together on the main thread.
    m_calls.Call([&] {
        bool done = false;
        if (action == ActionDelete)
            done = m_actions.DeleteMessage(duplicate) == 1;
        else if (action == ActionMark)
            done = m_actions.MarkMessage(duplicate) == 1;
        CountHandledDuplicate(m_counters, action, done, duplicate.Size);
        m_actions.ActionsPending(m_nPending.load() - 1, m_nAction);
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
            m_OriginalPaths.push_back(m_Duplicates[setAside].OriginalFilePath.Raw());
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
        // Room for the originals too: the rows are not moved again as the originals join them.
        input.Items.reserve(input.Items.size() + originalPaths.size());
        for (const auto& [key, item] : m_DuplicateMap) {
            if (item.DuplicateCount != 0 && originalPaths.count(item.FilePath.Raw()) != 0) {
                input.Items.push_back(item);
                ++input.OriginalsCount;
            }
        }
    }
    m_calls.Call([&] {
        if (m_counters.CurrentScan)
            input.Scan = *m_counters.CurrentScan;
        m_actions.OpenResults(std::move(input));
    });
}

void cwtResults::OnProcessDuplicates()
{
    try {
        if (m_nAction == ActionDisplay) {
            SetAsideForDisplay();
        } else {
            m_nPending = m_Duplicates.size();
            for (const STR_FILE_ITEM& duplicate : m_Duplicates) {
                if (m_bStop)
                    break;
                HandleDuplicate(duplicate);
                --m_nPending;
            }
            m_nPending = 0;
        }
        m_calls.Call([&] {
            if (m_nAction != ActionDisplay)
                m_actions.CommitStoreChanges();
            m_actions.UpdateScanSummary(3);
        });
        if (!m_DisplayItems.empty() && !m_bStop)
            OpenResults();
    } catch (const std::exception&) {
        // Out of memory while copying rows: the worker ends with what it has done.
    }
    // Done before the owner hears of it: what the owner does on hearing (release the worker, give
    // its memory back) finds it finished. The owner may release it from here on; its destructor
    // waits for this thread, which touches nothing of the worker's but the queue's reference.
    std::function<void()> onFinished = m_OnFinished;
    m_bFinished = true;
    if (onFinished)
        m_calls.Post(std::move(onFinished));
}
