// The OpenAL device and context behind all sound, and the listener.
#pragma once

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace KX {

// Logs "OpenAL Error: ..." when the last OpenAL call failed; true then.
bool checkAlError(const char* file, int line);

class SoundDeviceOAL {
public:
    SoundDeviceOAL() = default;
    ~SoundDeviceOAL();

    SoundDeviceOAL(const SoundDeviceOAL&) = delete;
    SoundDeviceOAL& operator=(const SoundDeviceOAL&) = delete;

    // Opens the default output device; 0 on success, 1 on failure.
    int open();
    // Opens a loopback device (16-bit stereo at the given rate) whose mix is
    // read with renderSamples instead of going to the speakers; 0 or 1.
    int openLoopback(int sampleRate);
    void close();

    bool isOpen() const { return mContext != nullptr; }
    bool isLoopback() const { return mLoopback; }

    // Mixes the next frames of a loopback device into interleaved stereo
    // shorts (2 per frame). Does nothing on a real device.
    void renderSamples(short* frames, int frameCount);

    // Listener gain 1 while the application is active, 0 while it is not.
    static void applyActiveGain();
    // 1 while the application is active (or no application exists), else 0.
    static float activeFactor();

private:
    int finishOpen();

    ALCdevice_struct* mDevice = nullptr;
    ALCcontext_struct* mContext = nullptr;
    bool mLoopback = false;
};

} // namespace KX
