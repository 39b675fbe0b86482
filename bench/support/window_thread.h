// What the window benchmarks measure of the window's thread: the processor time it has used, and
// the part of it spent handling events (outermost events only; the events of one object, such as
// a benchmark's own ticker, can be left out).
#pragma once

#include <QApplication>

#include <algorithm>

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

// The steps of the window's thread between the ticks of a timer: the longest processor time the
// thread used between two ticks (the longest it could not answer a key) and the longest gap in
// wall time (the machine's other work added).
struct CThreadSteps
{
    qint64 lastTick = 0; // wall time of the last tick
    qint64 lastCpu = ThreadTimeNs();
    qint64 longestGap = 0;
    qint64 longestCpu = 0;

    // A step ends at this wall time.
    void Step(qint64 now)
    {
        const qint64 cpu = ThreadTimeNs();
        longestGap = std::max(longestGap, now - lastTick);
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        lastTick = now;
        lastCpu = cpu;
    }
    // The longest gap less the ticker's own interval, and the longest step, in milliseconds.
    double LongestGapMs(double intervalMs) const { return std::max(0.0, static_cast<double>(longestGap) / 1e6 - intervalMs); }
    double LongestStepMs() const { return static_cast<double>(longestCpu) / 1e6; }
};
