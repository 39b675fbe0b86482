/*
 * Wraps a writer so that a failure, whether returned or thrown, sticks and stops later writes,
 * while each successful write adds to the size and keeps the last two bytes that AtLineStart
 * checks.
 */
#include "store/message_output.h"

#include <exception>
#include <utility>

CMessageOutput::CMessageOutput(std::function<bool(std::string_view)> writer) : writer_(std::move(writer)) {}

bool CMessageOutput::Write(std::string_view bytes)
{
    if (failed_)
        return false;
    if (bytes.empty())
        return true;
    try
    {
        failed_ = !writer_ || !writer_(bytes);
    }
    catch (const std::exception&)
    {
        failed_ = true;
    }
    if (failed_)
        return false;
    size_ += bytes.size();
    if (bytes.size() >= 2)
    {
        tail_[0] = bytes[bytes.size() - 2];
        tail_[1] = bytes.back();
    }
    else
    {
        // A one-byte write shifts the kept tail, so a CR and an LF written separately still count
        // as a line start.
        tail_[0] = tail_[1];
        tail_[1] = bytes.back();
    }
    return true;
}

bool CMessageOutput::AtLineStart() const
{
    return tail_[0] == '\r' && tail_[1] == '\n';
}
