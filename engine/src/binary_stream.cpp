/*
 * An in-memory byte stream that appends on write and reads forward from a cursor, plus helpers
 * that frame C strings, two-byte wide strings and counted int32 vectors over any IBinaryStream.
 * Each reader expects the exact layout its matching writer produced, read back in the same order.
 */
#include "binary_stream.h"

#include <cstring>

namespace KX {

bool MemoryBinaryStream::write(const void* bytes, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    mBytes.insert(mBytes.end(), p, p + count);
    return true;
}

bool MemoryBinaryStream::read(void* bytes, size_t count) {
    // The cursor only ever advances by at most what is available, so it never passes the end and
    // this subtraction cannot wrap.
    size_t available = mBytes.size() - mReadPos;
    size_t n = count < available ? count : available;
    if (n > 0) {
        std::memcpy(bytes, mBytes.data() + mReadPos, n);
    }
    // Example: asking for 4 bytes with 3 left copies 3, zeroes 1, moves the cursor to the end and
    // answers false.
    if (n < count) {
        std::memset(static_cast<uint8_t*>(bytes) + n, 0, count - n);
    }
    mReadPos += n;
    return n == count;
}

void writeCString(IBinaryStream& stream, const std::string& text) {
    // The extra byte is the terminating zero from c_str(), which readCString stops on.
    stream.write(text.c_str(), text.size() + 1);
}

bool readIntVector(IBinaryStream& stream, std::vector<int32_t>& values) {
    values.clear();
    int32_t count = 0;
    if (!readRaw(stream, count) || count < 0) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        if (!readRaw(stream, value)) {
            return false;
        }
        values.push_back(value);
    }
    return true;
}

bool readCString(IBinaryStream& stream, std::string& text) {
    text.clear();
    for (;;) {
        char c = 0;
        if (!stream.read(&c, 1)) {
            return false;
        }
        if (c == 0) {
            return true;
        }
        text.push_back(c);
    }
}

void writeWString(IBinaryStream& stream, const std::wstring& text) {
    for (wchar_t c : text) {
        uint16_t unit = uint16_t(c);
        // Each unit goes out as two raw bytes in the host's byte order, then a zero unit marks the
        // end.
        stream.write(&unit, 2);
    }
    uint16_t end = 0;
    stream.write(&end, 2);
}

bool readWString(IBinaryStream& stream, std::wstring& text) {
    text.clear();
    for (;;) {
        uint16_t unit = 0;
        if (!stream.read(&unit, 2)) {
            return false;
        }
        if (unit == 0) {
            return true;
        }
        text.push_back(wchar_t(unit));
    }
}

} // namespace KX
