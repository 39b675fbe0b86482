// Scripted stand-ins for the main window of a scan: a host that records what the scan shows and
// plays events at given points, and duplicate actions that answer as told and note the thread
// they ran on.
#pragma once

#include "engine/duplicate_actions.h"
#include "engine/scan_host.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CScriptedActions final : public IDuplicateActions {
public:
    int32_t Prompt(const STR_FILE_ITEM& duplicate) override
    {
        Note("prompt " + std::to_string(duplicate.MessageId));
        if (promptAnswers.empty())
            return -1;
        const int32_t answer = promptAnswers.front();
        promptAnswers.pop_front();
        return answer;
    }
    // With deferPrompts the prompt stays open: its answer is kept in openPrompts for the test to
    // give later, as a window does when the user clicks.
    void BeginPrompt(const STR_FILE_ITEM& duplicate, const std::function<void(int32_t)>& answer) override
    {
        if (!deferPrompts) {
            IDuplicateActions::BeginPrompt(duplicate, answer);
            return;
        }
        Note("prompt open " + std::to_string(duplicate.MessageId));
        openPrompts.push_back(answer);
    }
    int32_t DeleteMessage(const STR_FILE_ITEM& item) override
    {
        Note("delete " + std::to_string(item.FolderId) + "/" + std::to_string(item.MessageId));
        return failing.count(item.MessageId) != 0 ? 0 : 1;
    }
    int32_t MarkMessage(const STR_FILE_ITEM& item) override
    {
        Note("mark " + std::to_string(item.FolderId) + "/" + std::to_string(item.MessageId));
        return failing.count(item.MessageId) != 0 ? 0 : 1;
    }
    void UpdateScanSummary(int32_t mode) override { Note("summary " + std::to_string(mode)); }
    void CommitStoreChanges() override { ++commits; }
    void ActionsPending(size_t pending, int32_t) override { pendingTold.push_back(pending); }
    void OpenResults(STR_RESULTS_INPUT input) override
    {
        Note("results");
        opened.push_back(input);
    }

    std::deque<int32_t> promptAnswers;   // answers of the prompt, in order
    bool deferPrompts = false;
    std::vector<std::function<void(int32_t)>> openPrompts;
    std::set<uint32_t> failing;          // message ids the store refuses
    std::vector<std::string> calls;
    std::set<std::thread::id> threads;   // threads the actions ran on
    std::vector<STR_RESULTS_INPUT> opened;
    std::function<void(const std::string&)> onCall;  // told after each call is noted
    int commits = 0;                     // runs of deletes and marks the store was told had ended
    std::vector<size_t> pendingTold;     // the pending counts told after each duplicate

private:
    void Note(const std::string& call)
    {
        calls.push_back(call);
        threads.insert(std::this_thread::get_id());
        if (onCall)
            onCall(call);
    }
};

// A host whose clock, loads and events are scripted. Events are keyed by the number of the
// main-window pump at which they happen (the stop and pause tests pump once per call).
class CScriptedHost final : public IScanHost {
public:
    void PumpMainWindowEvents() override
    {
        ++mainPumps;
        const auto event = atMainPump.find(mainPumps);
        if (event != atMainPump.end())
            event->second();
    }
    void PumpAllEvents() override
    {
        ++allPumps;
        if (onPumpAll)
            onPumpAll();
    }
    void SetProgress(int32_t percent) override { progress.push_back(percent); }
    void SetStatusText(const std::u16string& text, ScanStatusIcon icon) override
    {
        statusTexts.push_back(text);
        statusIcon = icon;
    }
    void UpdateScanSummary(int32_t mode) override { summaries.push_back(mode); }
    void PostScanSummary(int32_t mode) override { summaries.push_back(mode); }
    void SetPauseButtonPressed(bool pressed) override { pauseButton.push_back(pressed); }
    COleDateTime Now() override { return now; }
    int32_t ElapsedHours() override { return elapsedHours; }
    uint16_t GetCpuUsage() override { return cpuLoad; }
    int32_t GetMemoryLoad() override { return memoryLoad; }
    void Sleep(uint32_t milliseconds) override
    {
        sleeps.push_back(milliseconds);
        if (onSleep)
            onSleep();
    }

    COleDateTime now{2024, 5, 6, 9, 15, 0};
    int32_t elapsedHours = 0;
    uint16_t cpuLoad = 0;
    int32_t memoryLoad = 20;
    std::map<int, std::function<void()>> atMainPump;
    std::function<void()> onPumpAll;
    std::function<void()> onSleep;

    int mainPumps = 0;
    int allPumps = 0;
    std::vector<int32_t> progress;
    std::vector<std::u16string> statusTexts;
    ScanStatusIcon statusIcon = ScanStatusNone;
    std::vector<int32_t> summaries;
    std::vector<bool> pauseButton;
    std::vector<uint32_t> sleeps;
};
