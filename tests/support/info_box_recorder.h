// Answers the program's message boxes in tests: records every box and gives the scripted
// answers in turn (then the default answer).
#pragma once

#include "engine/info_box.h"

#include <deque>
#include <vector>

class InfoBoxRecorder {
public:
    explicit InfoBoxRecorder(int defaultAnswer = 1) : m_defaultAnswer(defaultAnswer)
    {
        m_previous = SetInfoBoxRunner([this](const STR_INFO_BOX& box) {
            boxes.push_back(box);
            if (answers.empty())
                return m_defaultAnswer;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~InfoBoxRecorder() { SetInfoBoxRunner(std::move(m_previous)); }
    InfoBoxRecorder(const InfoBoxRecorder&) = delete;
    InfoBoxRecorder& operator=(const InfoBoxRecorder&) = delete;

    std::vector<STR_INFO_BOX> boxes;
    std::deque<int> answers;

private:
    int m_defaultAnswer;
    InfoBoxRunner m_previous;
};
