// Bytes prepared in memory for one place of an output file. Whatever was
// prepared reaches the file even when a later step fails, as if it had been
// written piece by piece, so a failed build leaves what a straight run would.
#pragma once

#include <cstdint>

#include "host/bytes.h"
#include "host/host.h"

namespace pixform {

struct PendingWrite {
    host::File& file;
    int64_t offset;
    Bytes bytes;
    bool written = false;

    PendingWrite(host::File& f, int64_t at) : file(f), offset(at) {}
    PendingWrite(const PendingWrite&) = delete;
    PendingWrite& operator=(const PendingWrite&) = delete;
    ~PendingWrite()
    {
        if (!written) host::write_at_quietly(file, offset, bytes.data(), bytes.size());
    }
    void write()
    {
        written = true;
        host::write_at(file, offset, bytes.data(), bytes.size());
    }
};

}  // namespace pixform
