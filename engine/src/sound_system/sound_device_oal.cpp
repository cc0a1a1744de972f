/*
 * Opens OpenAL on either the default output or a loopback device whose mix the caller pulls with
 * renderSamples. open and openLoopback both end in finishOpen. Loopback builds its context first
 * with an explicit format, so finishOpen makes one only when none exists. finishOpen then sets up
 * the listener at the origin and its gain from the application's active state. close undoes either
 * path, context before device.
 */
#include "sound_system/sound_device_oal.h"

#include "application.h"
#include "log_system.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace KX {

namespace {
const char* const kSourceName = "..\\..\\src\\sound_system\\sound_device_oal";
}

// alGetError reports and clears the error state, so each check sees only failures since the
// previous check.
bool checkAlError(const char* file, int line) {
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) {
        return false;
    }
    const ALchar* text = alGetString(error);
    writeLog("OpenAL Error: %i %s at %s:%i", int(error), text ? text : "", file, line);
    return true;
}

SoundDeviceOAL::~SoundDeviceOAL() { close(); }

int SoundDeviceOAL::open() {
    writeLog("Creating AL Device...");
    mDevice = alcOpenDevice(nullptr);
    if (!mDevice) {
        writeLog("ERROR: Failed to create AL Device");
        return 1;
    }
    return finishOpen();
}

int SoundDeviceOAL::openLoopback(int sampleRate) {
    writeLog("Creating AL Device...");
    // The loopback calls are an extension, fetched by name at run time; a missing extension or
    // function fails like a missing device.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        writeLog("ERROR: Failed to create AL Device");
        return 1;
    }
    auto openLoopbackDevice =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    mDevice = openLoopbackDevice ? openLoopbackDevice(nullptr) : nullptr;
    if (!mDevice) {
        writeLog("ERROR: Failed to create AL Device");
        return 1;
    }
    mLoopback = true;
    writeLog("Creating AL Context...");
    // Key and value pairs, ended by 0: stereo 16-bit at sampleRate, the interleaved shorts
    // renderSamples writes.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, sampleRate, 0};
    mContext = alcCreateContext(mDevice, attributes);
    if (!mContext) {
        writeLog("ERROR: Failed to create AL context");
        // Closing here releases the device opened above, so a failed open leaves nothing behind.
        close();
        return 1;
    }
    return finishOpen();
}

int SoundDeviceOAL::finishOpen() {
    if (!mContext) {
        writeLog("Creating AL Context...");
        mContext = alcCreateContext(mDevice, nullptr);
        if (!mContext) {
            writeLog("ERROR: Failed to create AL context");
            close();
            return 1;
        }
    }
    // Listener settings apply to the current context, so it is made current before them.
    alcMakeContextCurrent(mContext);
    alListenerf(AL_GAIN, 1.0f);
    checkAlError(kSourceName, __LINE__);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    checkAlError(kSourceName, __LINE__);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    checkAlError(kSourceName, __LINE__);
    // The "at" vector, then the "up" vector: looking down -Z with +Y up.
    const ALfloat orientation[] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    checkAlError(kSourceName, __LINE__);
    if (Application::current()) {
        applyActiveGain();
    }
    return 0;
}

void SoundDeviceOAL::close() {
    // Each handle is reset to null, so a second close, or the destructor after an explicit close,
    // does nothing.
    if (mContext) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(mContext);
        mContext = nullptr;
    }
    if (mDevice) {
        alcCloseDevice(mDevice);
        mDevice = nullptr;
    }
    mLoopback = false;
}

void SoundDeviceOAL::renderSamples(short* frames, int frameCount) {
    if (!mLoopback || !mDevice || frameCount <= 0) {
        return;
    }
    // Looked up on every call; when it is unavailable, frames is left unwritten.
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(mDevice, "alcRenderSamplesSOFT"));
    if (render) {
        render(mDevice, frames, frameCount);
    }
}

float SoundDeviceOAL::activeFactor() {
    Application* application = Application::current();
    // Without an application there is nothing to suspend: sound is audible.
    if (!application) {
        return 1.0f;
    }
    return application->isActive() ? 1.0f : 0.0f;
}

void SoundDeviceOAL::applyActiveGain() {
    alListenerf(AL_GAIN, activeFactor());
    checkAlError(kSourceName, __LINE__);
}

} // namespace KX
