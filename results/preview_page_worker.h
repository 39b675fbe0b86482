// Makes the pages of message files on a thread of its own, so that a long message never holds
// the window: the list, its keys and the menus answer while the page is prepared. One page is
// made at a time, the newest request of each host first; a host that asks for another page, or
// drops its request, never gets the page it asked for before (one being made is stopped at its
// next step). Finished pages are handed over on the window's thread. What is left of the pages
// a window no longer shows is freed on the same thread, once no page is waiting to be made.
#pragma once

#include "results/browser_host_core.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CPreviewPageWorker
{
  public:
    // The program's one worker, made on first use and stopped when the application object goes.
    static CPreviewPageWorker& Instance();

    CPreviewPageWorker();
    ~CPreviewPageWorker();
    CPreviewPageWorker(const CPreviewPageWorker&) = delete;
    CPreviewPageWorker& operator=(const CPreviewPageWorker&) = delete;

    // On the window's thread: replaces the host's request (if any) by this one; done is called on
    // the window's thread with the page, unless the host asks again or drops it first.
    void Request(const void* host, const std::u16string& path, const std::u16string& tempFolder,
                 std::function<void(PreviewPage)> done);
    // On the window's thread: the host's request is dropped; its done is never called.
    void Drop(const void* host);
    // Frees what is left of a page on the worker's thread (at once, once it has stopped).
    void LetGo(std::shared_ptr<void> leftovers);
    // Stops the thread: requests not yet made are dropped, the one being made stops at its next
    // step. Nothing is handed over afterwards.
    void Stop();

  private:
    struct Job
    {
        const void* host = nullptr;
        std::u16string path;
        std::u16string tempFolder;
        std::function<void(PreviewPage)> done;
        std::atomic<bool> dropped{false};
    };

    void Run();
    void DropLocked(const void* host);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::shared_ptr<Job> m_running;
    // Made and on their way to the window's thread.
    std::vector<std::shared_ptr<Job>> m_handedOver;
    // To be freed.
    std::vector<std::shared_ptr<void>> m_leftovers;
    bool m_stopping = false;
    std::thread m_thread;
};

// A host's page maker on the program's worker.
class CWorkerPageMaker final : public IPreviewPageMaker
{
  public:
    CWorkerPageMaker() = default;
    ~CWorkerPageMaker() override { Drop(); }
    CWorkerPageMaker(const CWorkerPageMaker&) = delete;
    CWorkerPageMaker& operator=(const CWorkerPageMaker&) = delete;

    void Start(const std::u16string& path, const std::u16string& tempFolder,
               std::function<void(PreviewPage)> done) override
    {
        CPreviewPageWorker::Instance().Request(this, path, tempFolder, std::move(done));
    }
    void Drop() override { CPreviewPageWorker::Instance().Drop(this); }
    void LetGo(std::shared_ptr<void> leftovers) override
    {
        CPreviewPageWorker::Instance().LetGo(std::move(leftovers));
    }
};
