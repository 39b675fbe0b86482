#include "controls/press_rule.h"

namespace {

constexpr int64_t kWrap = int64_t{1} << 32;

} // namespace

int64_t CPressRuns::Count(int64_t time, int64_t doubleClickInterval)
{
    // A press stamped earlier than the last one counted (the clocks of two devices) is taken as
    // made with it.
    if (!m_last || time - *m_last >= doubleClickInterval)
        m_runStart = time;
    if (!m_last || time > *m_last)
        m_last = time;
    return m_runStart;
}

int64_t CEventTimeline::Anchor(uint32_t server, int64_t steady)
{
    // The first reading is the timeline's origin; every later one is placed near where the last
    // anchor and the steady clock put it, so that the count goes on across a wrap.
    m_server = m_anchored ? Extend(server, steady) : static_cast<int64_t>(server);
    m_steady = steady;
    m_anchored = true;
    return m_server;
}

int64_t CEventTimeline::Estimate(int64_t steady) const
{
    return m_server + (steady - m_steady);
}

int64_t CEventTimeline::Extend(uint32_t stamped, int64_t steady) const
{
    const int64_t expected = Estimate(steady);
    // The 64-bit moment with the stamped low bits within half a wrap of the expected one.
    int64_t difference = (static_cast<int64_t>(stamped) - expected) % kWrap;
    if (difference < 0)
        difference += kWrap;
    if (difference >= kWrap / 2)
        difference -= kWrap;
    return expected + difference;
}
