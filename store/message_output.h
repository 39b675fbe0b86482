#pragma once
// Where a message is written to: a file, a stream or a descriptor, seen as one sequence of
// bytes that remembers whether any write failed and how the text written so far ends.

#include <cstddef>
#include <functional>
#include <string_view>

class CMessageOutput
{
public:
    // The writer takes bytes and says whether all of them were written.
    explicit CMessageOutput(std::function<bool(std::string_view)> writer);

    // Writes the bytes unless an earlier write failed; false once any write has failed.
    bool Write(std::string_view bytes);
    bool Failed() const { return failed_; }
    // Whether the bytes written so far end with CR LF (true before anything is written).
    bool AtLineStart() const;
    // Bytes written so far.
    std::size_t Size() const { return size_; }
    // Marks the output failed without writing, for a source that could not be read.
    void Fail() { failed_ = true; }

private:
    std::function<bool(std::string_view)> writer_;
    bool failed_ = false;
    std::size_t size_ = 0;
    char tail_[2] = {'\r', '\n'};
};
