#include "results/memory_release.h"

#include "engine/results_worker.h"
#include "system/freed_memory.h"
#include "system/process_control.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace {

// How long one step on the window's thread frees before the window's events get through again.
constexpr auto kSlice = std::chrono::milliseconds(4);

CMemoryRelease* g_release = nullptr;

} // namespace

CMemoryRelease& CMemoryRelease::Instance()
{
    static CMemoryRelease release;
    if (g_release == nullptr) {
        g_release = &release;
        // The window's thread's steps are queued through the application object: what is left
        // when it goes is freed at once.
        qAddPostRoutine([] {
            if (g_release != nullptr)
                g_release->Stop();
        });
    }
    return release;
}

CMemoryRelease::CMemoryRelease() = default;

CMemoryRelease::~CMemoryRelease()
{
    Stop();
}

void CMemoryRelease::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_apart.clear();
    m_steps.clear();
    m_lastSteps.clear();
    m_hold.reset();
}

void CMemoryRelease::SetGiveBack(std::function<void()> giveBack)
{
    m_giveBack = std::move(giveBack);
}

bool CMemoryRelease::IsBusy() const
{
    if (!m_steps.empty() || m_giveBackWanted || m_givingBack)
        return true;
    std::lock_guard lock(m_mutex);
    return !m_apart.empty() || m_apartBusy;
}

void CMemoryRelease::LetGoHere(Step step, Step last)
{
    {
        std::lock_guard lock(m_mutex);
        if (!step || m_stopping)
            return; // the program ends: freed here, at once
    }
    if (!m_hold)
        m_hold = std::make_unique<CFreedMemoryHold>();
    m_steps.push_back(std::move(step));
    if (last)
        m_lastSteps.push_back(std::move(last));
    ScheduleSlice();
}

void CMemoryRelease::LetGoApart(std::shared_ptr<void> leftovers)
{
    if (!leftovers)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return; // the program ends: freed here, at once
        m_apart.push_back(std::move(leftovers));
    }
    StartApartThread();
    m_wake.notify_one();
}

void CMemoryRelease::WhenGone(std::function<void()> done)
{
    m_giveBackWanted = true;
    if (done)
        m_waiting.push_back(std::move(done));
    QMetaObject::invokeMethod(&m_context, [this] { CheckGone(); }, Qt::QueuedConnection);
}

void CMemoryRelease::ScheduleSlice()
{
    if (m_sliceScheduled)
        return;
    m_sliceScheduled = true;
    // After the events in hand: the window answers between two steps.
    QTimer::singleShot(0, &m_context, [this] { RunSlice(); });
}

void CMemoryRelease::RunSlice()
{
    m_sliceScheduled = false;
    const auto until = std::chrono::steady_clock::now() + kSlice;
    // The last steps run only once freed pages go back at once.
    std::deque<Step>& steps = !m_steps.empty() || !m_lastPhase ? m_steps : m_lastSteps;
    while (!steps.empty()) {
        if (!steps.front()(until))
            break;
        // The step goes here, with what it held on to.
        const Step finished = std::move(steps.front());
        steps.pop_front();
        if (std::chrono::steady_clock::now() >= until)
            break;
    }
    if (!m_steps.empty() || (m_lastPhase && !m_lastSteps.empty()))
        ScheduleSlice();
    else if (m_lastPhase)
        EndGiveBack();
    else
        CheckGone();
}

void CMemoryRelease::StartApartThread()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { RunApart(); });
}

void CMemoryRelease::RunApart()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_apart.empty() || m_collectApart; });
        if (m_stopping)
            return;
        m_apartBusy = true;
        while (!m_apart.empty()) {
            std::shared_ptr<void> leftovers = std::move(m_apart.front());
            m_apart.pop_front();
            lock.unlock();
            leftovers.reset();
            lock.lock();
        }
        const bool collect = std::exchange(m_collectApart, false);
        if (collect) {
            lock.unlock();
            // Every thread's freed pages, those of ended threads (a worker's copies) among them, and
            // the room of whole segments, go back now, while freed pages are still held: a few
            // calls over runs of pages instead of one a page.
            TrimWorkingSet(0);
            lock.lock();
        }
        m_apartBusy = false;
        QMetaObject::invokeMethod(
            &m_context, [this, collect] { collect ? FinishGiveBack() : CheckGone(); }, Qt::QueuedConnection);
    }
}

void CMemoryRelease::CheckGone()
{
    if (m_givingBack || !m_giveBackWanted || !m_steps.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_apart.empty() || m_apartBusy)
            return; // the thread tells when it is done
    }
    m_givingBack = true;
    m_giveBackWanted = false;
    if (!m_hold)
        m_hold = std::make_unique<CFreedMemoryHold>();
    if (m_giveBack) {
        FinishGiveBack(); // tests: the heaps stay as they are
        return;
    }
    StartApartThread();
    {
        std::lock_guard lock(m_mutex);
        m_collectApart = true;
    }
    m_wake.notify_one();
}

void CMemoryRelease::FinishGiveBack()
{
    // Freed pages go back at once again: each last step's page goes with its run of freed pages.
    m_hold.reset();
    m_lastPhase = true;
    if (m_lastSteps.empty())
        EndGiveBack();
    else
        ScheduleSlice();
}

void CMemoryRelease::EndGiveBack()
{
    m_lastPhase = false;
    // The few pages the window's thread still keeps aside.
    if (m_giveBack)
        m_giveBack();
    else
        TrimWorkingSet(0);
    m_givingBack = false;
    std::vector<std::function<void()>> waiting;
    waiting.swap(m_waiting);
    for (const std::function<void()>& done : waiting)
        done();
    // What came meanwhile is freed with pages held again, and waits for its own give-back.
    if (!m_steps.empty() && !m_hold)
        m_hold = std::make_unique<CFreedMemoryHold>();
    if (!m_steps.empty())
        ScheduleSlice();
    else if (m_giveBackWanted)
        CheckGone();
}

void LetGoOfScan(std::shared_ptr<cwtResults> worker, std::function<void()> done)
{
    CMemoryRelease& release = CMemoryRelease::Instance();
    if (worker) {
        // The worker itself goes with its last step (its thread has ended: joining it waits for
        // nothing).
        release.LetGoHere(
            [worker](std::chrono::steady_clock::time_point until) { return worker->LetGoOfListsUntil(until); },
            [worker](std::chrono::steady_clock::time_point until) { return worker->LetGoOfRunEndsUntil(until); });
    }
    release.WhenGone(std::move(done));
}
