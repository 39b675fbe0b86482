// What the window benchmarks measure of the window's thread: the processor time it has used, and
// the part of it spent handling events (outermost events only; the events of one object, such as
// a benchmark's own ticker, can be left out).
#pragma once

#include <QApplication>

#include <time.h>

// Processor time the calling thread has used.
inline qint64 ThreadTimeNs()
{
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<qint64>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

class CTimedApplication final : public QApplication
{
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0 || (receiver != nullptr && receiver == m_ignored)) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const qint64 before = ThreadTimeNs();
        const bool handled = QApplication::notify(receiver, event);
        m_eventsNs += ThreadTimeNs() - before;
        --m_depth;
        return handled;
    }

    // Processor time spent handling events so far.
    qint64 EventsNs() const { return m_eventsNs; }
    // Events of this object are not counted (nullptr: all are).
    void Ignore(const QObject* receiver) { m_ignored = receiver; }

  private:
    int m_depth = 0;
    qint64 m_eventsNs = 0;
    const QObject* m_ignored = nullptr;
};
