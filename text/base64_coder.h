// Streaming coders: a decoder and an encoder interface with their Base64 classes.
#pragma once

#include <cstddef>

// A coder that turns encoded characters back into bytes, chunk by chunk.
class Decoder {
public:
    virtual ~Decoder() = default;

    // Decodes count characters into output (which may be the input itself: output never
    // overtakes input); outputCount receives the number of bytes written. Returns the
    // number of bad characters met.
    virtual int Decode(const char* input, std::size_t count, char* output, std::size_t& outputCount) = 0;
    virtual int Reset();
    // Writes whatever the decoder still holds; outputCount receives the bytes written.
    virtual int Finish(char* output, std::size_t& outputCount);
};

// A coder that turns bytes into encoded characters, chunk by chunk.
class Encoder {
public:
    virtual ~Encoder() = default;

    // Encodes count bytes into output; outputCount receives the number of characters written.
    virtual int Encode(const char* input, std::size_t count, char* output, std::size_t& outputCount) = 0;
    virtual int Begin(char* output, std::size_t& outputCount);
    // Writes whatever the encoder still holds; outputCount receives the characters written.
    virtual int Finish(char* output, std::size_t& outputCount);
};

// Base64 decoder: TAB, LF, CR and blanks are skipped; "=" counts as padding; any other
// character outside the alphabet, and data after padding, counts as bad.
class Base64Decoder : public Decoder {
public:
    int Decode(const char* input, std::size_t count, char* output, std::size_t& outputCount) override;
    int Reset() override;

private:
    int phase_ = 0;           // characters of the current group of four already taken
    int pendingPadding_ = 0;  // "=" seen since the last alphabet character
    unsigned char partial_ = 0; // high bits of the next output byte
};

// Base64 encoder writing lines of 76 characters separated by CR LF, unless line breaking
// is turned off.
class Base64Encoder : public Encoder {
public:
    // Option bit: no line breaks.
    static constexpr unsigned kNoLineBreaks = 1;

    // Starts a new text: clears the pending bytes and the line; outputCount is set to 0.
    int Start(char* output, std::size_t& outputCount, unsigned options);
    int Encode(const char* input, std::size_t count, char* output, std::size_t& outputCount) override;
    int Finish(char* output, std::size_t& outputCount) override;

    // Characters that encoding count bytes in one text gives, line breaks included.
    static std::size_t EncodedLength(std::size_t count, bool lineBreaks);

private:
    // Writes the four characters of one group of three bytes, after a line break when the
    // current line is full; returns the number of characters written.
    std::size_t EncodeGroup(unsigned char b0, unsigned char b1, unsigned char b2, char* output);

    unsigned char pending_[2] = {0, 0};
    int pendingCount_ = 0;
    std::size_t lineLength_ = 0;
    bool lineBreaks_ = true;
};
