// When memory the program frees goes back to the system. A page handed back is faulted in again,
// one by one, when it is used anew, and handing pages back is a call that makes every thread of
// the program flush its address cache; pages kept keep the program at the size of its peak. A
// scan frees and takes again the buffers of every message it reads, so while one runs freed pages
// stay a second to be taken again; while the lists of a scan and of its results windows are let
// go, freed pages stay until all is gone and then go back at once, in a few calls instead of one
// a page. Otherwise they go back at once.
#pragma once

// Counts a holder in (held) or out: freed pages stay a second while there is one. Main thread
// only.
void HoldFreedMemory(bool held);

// Holds freed memory while it lives (a scan, a release of large lists).
class CFreedMemoryHold {
public:
    CFreedMemoryHold() { HoldFreedMemory(true); }
    ~CFreedMemoryHold() { HoldFreedMemory(false); }
    CFreedMemoryHold(const CFreedMemoryHold&) = delete;
    CFreedMemoryHold& operator=(const CFreedMemoryHold&) = delete;
};
