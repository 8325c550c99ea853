// The bytes of an export for the JSON parser, plain or gunzipped as the first two bytes
// say, read in blocks (never the whole file), with the line and byte of the position kept
// for messages. Internal to ncdu/; a stream as RapidJSON's reader wants one (read side).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

class ExportInput {
  public:
    // The most bytes from one value of the export to the next: far more than a name or a
    // path, far less than the memory of a machine.
    static constexpr std::uint64_t kMostBetweenValues = 1 << 20;

    using Ch = char;

    explicit ExportInput(std::FILE* file);
    ~ExportInput();
    ExportInput(const ExportInput&) = delete;
    ExportInput& operator=(const ExportInput&) = delete;

    // '\0' at the end, or once reading failed (failure() then says why).
    Ch Peek() { return next_ != end_ || fill() ? *next_ : '\0'; }
    Ch Take() {
        if (next_ == end_ && !fill()) {
            return '\0';
        }
        const char c = *next_++;
        ++offset_;
        if (c == '\n') {
            ++line_;
            lineStart_ = offset_;
        }
        return c;
    }
    std::size_t Tell() const { return static_cast<std::size_t>(offset_); }

    // Write side, never used by a reader.
    Ch* PutBegin() {
        assert(false);
        return nullptr;
    }
    void Put(Ch) { assert(false); }
    void Flush() { assert(false); }
    std::size_t PutEnd(Ch*) {
        assert(false);
        return 0;
    }

    // The parser handed over a value here: the bytes to the next one are bounded
    // (kMostBetweenValues), so that one endless string cannot take all memory.
    void mark() { mark_ = offset_; }

    // True once every byte has been taken (a clean end, or a failure).
    bool atEnd() { return Peek() == '\0' && next_ == end_; }
    // Why the bytes stopped before the end of the input; empty when they did not.
    const std::string& failure() const { return failure_; }

    // "line L, byte B" of the byte at `offset` (from 0), or of the last byte taken when
    // `offset` lies before the current line.
    std::string where(std::uint64_t offset) const;
    // Of the last byte taken (the first when none was).
    std::string whereLast() const { return where(offset_ > lineStart_ ? offset_ - 1 : offset_); }

  private:
    bool fill();
    bool readRaw();
    bool inflateSome();

    std::FILE* file_;
    std::vector<char> raw_;
    std::vector<char> text_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    bool started_ = false;
    bool gzip_ = false;
    bool rawEnded_ = false;
    bool streamEnded_ = false; // the current gzip member is complete
    bool inflating_ = false;
    z_stream z_{};
    std::string failure_;
    std::uint64_t offset_ = 0;
    std::uint64_t mark_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t lineStart_ = 0;
};
