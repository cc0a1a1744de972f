// The byte stream through which scene nodes write and read their state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KX {

class IBinaryStream {
public:
    virtual ~IBinaryStream() = default;
    virtual bool write(const void* bytes, size_t count) = 0;
    // Fills the rest of the buffer with zeros and answers false when the
    // stream ends early, so a short record never leaves garbage behind.
    virtual bool read(void* bytes, size_t count) = 0;
};

class MemoryBinaryStream : public IBinaryStream {
public:
    MemoryBinaryStream() = default;
    explicit MemoryBinaryStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

    bool write(const void* bytes, size_t count) override;
    bool read(void* bytes, size_t count) override;

    const std::vector<uint8_t>& bytes() const { return mBytes; }
    size_t readPosition() const { return mReadPos; }

private:
    std::vector<uint8_t> mBytes;
    size_t mReadPos = 0;
};

void writeCString(IBinaryStream& stream, const std::string& text);
// Reads characters up to a zero byte; false when the stream ends first.
bool readCString(IBinaryStream& stream, std::string& text);
// Wide text as UTF-16 units of two bytes, ended by a zero unit.
void writeWString(IBinaryStream& stream, const std::wstring& text);
bool readWString(IBinaryStream& stream, std::wstring& text);
// Empties the vector, then reads a count and that many int32 values. False on
// a negative count or when the stream ends first; the values are read one at
// a time, so a damaged count cannot make it allocate more than the stream
// holds.
bool readIntVector(IBinaryStream& stream, std::vector<int32_t>& values);

template <class T>
bool writeRaw(IBinaryStream& stream, const T& value) {
    return stream.write(&value, sizeof(T));
}

template <class T>
bool readRaw(IBinaryStream& stream, T& value) {
    return stream.read(&value, sizeof(T));
}

} // namespace KX
