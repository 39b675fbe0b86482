/*
 * Runs one background thread that turns queued page requests into preview pages and posts each
 * finished page to the application object's thread. Request, Drop and LetGo change shared state
 * under m_mutex and wake Run, which takes one job at a time and, while no job waits, frees
 * leftovers. A job sits in m_queue, then in m_running while its page is made, then in m_handedOver
 * until the posted call runs. DropLocked can therefore reach it and mark it dropped at each of
 * these stages.
 */
#include "results/preview_page_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

CPreviewPageWorker* g_worker = nullptr;

void StopWorker()
{
    if (g_worker != nullptr)
        g_worker->Stop();
}

} // namespace

CPreviewPageWorker& CPreviewPageWorker::Instance()
{
    static CPreviewPageWorker worker;
    if (g_worker == nullptr) {
        g_worker = &worker;
        // Pages are handed over through the application object: nothing is handed over once it goes.
        qAddPostRoutine(StopWorker);
    }
    return worker;
}

CPreviewPageWorker::CPreviewPageWorker() : m_thread([this] { Run(); }) {}

CPreviewPageWorker::~CPreviewPageWorker()
{
    Stop();
}

// Stop can run twice, from the post routine and then from the destructor; the second time the
// thread is no longer joinable.
void CPreviewPageWorker::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const std::shared_ptr<Job>& job : m_queue)
            job->dropped = true;
        m_queue.clear();
        if (m_running)
            m_running->dropped = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Leftovers the thread did not free are freed here, on the caller's thread, once the lock is
    // released.
    std::vector<std::shared_ptr<void>> leftovers;
    {
        std::lock_guard lock(m_mutex);
        leftovers.swap(m_leftovers);
    }
}

void CPreviewPageWorker::LetGo(std::shared_ptr<void> leftovers)
{
    if (!leftovers)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return; // freed here, as the worker is gone
        m_leftovers.push_back(std::move(leftovers));
    }
    m_wake.notify_one();
}

void CPreviewPageWorker::Request(const void* host, const std::u16string& path, const std::u16string& tempFolder,
                                 std::function<void(PreviewPage)> done)
{
    auto job = std::make_shared<Job>();
    job->host = host;
    job->path = path;
    job->tempFolder = tempFolder;
    job->done = std::move(done);
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        // An earlier job of the same host is dropped first, so each host has at most one queued
        // job.
        DropLocked(host);
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void CPreviewPageWorker::Drop(const void* host)
{
    std::lock_guard lock(m_mutex);
    DropLocked(host);
}

void CPreviewPageWorker::DropLocked(const void* host)
{
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if ((*it)->host == host) {
            (*it)->dropped = true;
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    if (m_running && m_running->host == host)
        m_running->dropped = true;
    for (const std::shared_ptr<Job>& job : m_handedOver) {
        if (job->host == host)
            job->dropped = true;
    }
}

void CPreviewPageWorker::Run()
{
    for (;;) {
        std::shared_ptr<Job> job;
        std::vector<std::shared_ptr<void>> leftovers;
        {
            std::unique_lock lock(m_mutex);
            // A stop wins over waiting work; what is still in m_leftovers is then emptied by Stop.
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty() || !m_leftovers.empty(); });
            if (m_stopping)
                return;
            // A page asked for comes first; what is left of the old ones is freed meanwhile.
            if (m_queue.empty()) {
                leftovers.swap(m_leftovers);
            } else {
                job = std::move(m_queue.front());
                m_queue.pop_front();
                m_running = job;
            }
        }
        if (!job) {
            leftovers.clear();
            continue;
        }
        // The maker gets the job's dropped flag, so a Drop or Stop can reach it while it works.
        auto page = std::make_shared<PreviewPage>(MakeMessagePreviewPage(job->path, job->tempFolder, &job->dropped));
        std::lock_guard lock(m_mutex);
        m_running.reset();
        QCoreApplication* application = QCoreApplication::instance();
        // page is declared before the lock, so a page not handed over is freed on this thread
        // after the lock is released.
        if (m_stopping || job->dropped || application == nullptr)
            continue;
        // Whether the host still wants it is known only on the window's thread, where Drop is called.
        m_handedOver.push_back(job);
        QMetaObject::invokeMethod(
            application,
            [this, job, page]() mutable {
                {
                    std::lock_guard handOverLock(m_mutex);
                    std::erase(m_handedOver, job);
                }
                // A dropped page goes back to the worker through LetGo, so freeing it does not
                // hold this thread.
                if (!job->dropped)
                    job->done(std::move(*page));
                else
                    LetGo(std::move(page));
            },
            Qt::QueuedConnection);
    }
}
