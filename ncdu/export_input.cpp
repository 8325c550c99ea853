/*
 * Hands the parser a window of text, next_ to end_, which points into raw_ for a plain export and
 * into text_ for a gzipped one. Peek and Take call fill() when the window is used up; its first
 * call picks the format, and later ones go to readRaw or inflateSome for the next block. Each
 * block is written over the last, so a window holds until the next fill. Once failure_ is set,
 * fill() gives nothing more: the parser sees an end of input, and the caller must ask failure() to
 * tell the two apart.
 */
#include "export_input.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kBlock = 1 << 16;

} // namespace

ExportInput::ExportInput(std::FILE* file) : file_(file), raw_(kBlock), text_(kBlock) {}

ExportInput::~ExportInput() {
    if (inflating_) {
        inflateEnd(&z_);
    }
}

std::string ExportInput::where(std::uint64_t offset) const {
    if (offset < lineStart_) {
        offset = offset_ > lineStart_ ? offset_ - 1 : offset_;
    }
    return "line " + std::to_string(line_) + ", byte " + std::to_string(offset - lineStart_ + 1);
}

// Appends what the file gives to the raw bytes not yet used; false at its end.
bool ExportInput::readRaw() {
    if (rawEnded_) {
        return false;
    }
    std::size_t kept = gzip_ ? z_.avail_in : 0;
    if (kept != 0 && z_.next_in != reinterpret_cast<Bytef*>(raw_.data())) {
        std::memmove(raw_.data(), z_.next_in, kept);
    }
    const std::size_t n = std::fread(raw_.data() + kept, 1, raw_.size() - kept, file_);
    if (n == 0) {
        rawEnded_ = true;
        if (std::ferror(file_)) {
            failure_ = std::string("cannot read the file: ") + std::strerror(errno);
        }
        return false;
    }
    if (gzip_) {
        z_.next_in = reinterpret_cast<Bytef*>(raw_.data());
        z_.avail_in = static_cast<uInt>(kept + n);
    } else {
        next_ = raw_.data();
        end_ = next_ + n;
    }
    return true;
}

// Loops because a round may yield no text: the first is given just the two magic bytes, so it
// makes nothing and the next round reads a block.
bool ExportInput::inflateSome() {
    while (true) {
        if (streamEnded_) {
            // Members of a concatenated gzip file follow one another; zeros after the last
            // (padding some tools write) end it too.
            if (z_.avail_in == 0 && !readRaw()) {
                return false;
            }
            if (static_cast<unsigned char>(z_.next_in[0]) != 0x1f) {
                return false;
            }
            inflateReset(&z_);
            streamEnded_ = false;
        }
        if (z_.avail_in == 0 && !readRaw()) {
            if (failure_.empty()) {
                failure_ = "the gzip stream is cut short";
            }
            return false;
        }
        z_.next_out = reinterpret_cast<Bytef*>(text_.data());
        z_.avail_out = static_cast<uInt>(text_.size());
        const int status = inflate(&z_, Z_NO_FLUSH);
        const std::size_t made = text_.size() - z_.avail_out;
        if (status == Z_STREAM_END) {
            // Text made by this last call is still handed over below; the next member is looked
            // for afterwards.
            streamEnded_ = true;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            failure_ = std::string("the gzip data is damaged (") +
                       (z_.msg ? z_.msg : "no reason given") + ")";
            return false;
        }
        if (made != 0) {
            next_ = text_.data();
            end_ = next_ + made;
            return true;
        }
    }
}

bool ExportInput::fill() {
    if (!failure_.empty()) {
        return false;
    }
    // Checked at refills alone, so the limit can be passed by up to a window. With full blocks of
    // plain text and no mark, refills come at 2, 65538 and so on, and the one at 1048578 fails.
    if (offset_ - mark_ > kMostBetweenValues) {
        failure_ = "expected at most 1 MiB from one value to the next (a name, a number)";
        return false;
    }
    if (!started_) {
        started_ = true;
        // Two bytes decide: 1f 8b is gzip's magic.
        std::size_t have = 0;
        while (have < 2) {
            const std::size_t n = std::fread(raw_.data() + have, 1, 2 - have, file_);
            if (n == 0) {
                break;
            }
            have += n;
        }
        if (have == 2 && static_cast<unsigned char>(raw_[0]) == 0x1f &&
            static_cast<unsigned char>(raw_[1]) == 0x8b) {
            gzip_ = true;
            // 15 window bits, +16: gzip's header and trailer, checked.
            if (inflateInit2(&z_, 15 + 16) != Z_OK) {
                failure_ = "cannot start the gzip decoder";
                return false;
            }
            inflating_ = true;
            // The two bytes belong to the gzip header, so the decoder must get them too.
            z_.next_in = reinterpret_cast<Bytef*>(raw_.data());
            z_.avail_in = 2;
            return inflateSome();
        }
        if (have == 0) {
            if (std::ferror(file_)) {
                failure_ = std::string("cannot read the file: ") + std::strerror(errno);
            }
            rawEnded_ = true;
            return false;
        }
        next_ = raw_.data();
        end_ = next_ + have;
        return true;
    }
    return gzip_ ? inflateSome() : readRaw();
}
