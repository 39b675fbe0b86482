// When memory the program frees goes back to the system. A page handed back is faulted in again,
// one by one, when it is used anew, and handing pages back is a call that makes every thread of
// the program flush its address cache; pages kept keep the program at the size of its peak. A
// scan frees and takes again the buffers of every message it reads, so while one runs freed pages
// stay a second to be taken again; otherwise they go back at once, and what a results window held
// goes back as it closes.
#pragma once

// Counts a scan in (held) or out: freed pages stay a second while one runs. Main thread only.
void HoldFreedMemoryForScan(bool held);

// Holds freed memory for a scan while it lives.
class CScanFreedMemoryHold {
public:
    CScanFreedMemoryHold() { HoldFreedMemoryForScan(true); }
    ~CScanFreedMemoryHold() { HoldFreedMemoryForScan(false); }
    CScanFreedMemoryHold(const CScanFreedMemoryHold&) = delete;
    CScanFreedMemoryHold& operator=(const CScanFreedMemoryHold&) = delete;
};
