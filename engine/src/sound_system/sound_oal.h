// One voice: an OpenAL source that streams a sound's chunks, two at a time.
#pragma once

namespace KX {

class SoundResource;

class SoundOAL {
public:
    // Takes a source and binds the voice to the resource (volume 1, not stopped).
    void setup(SoundResource* resource);

    void play();
    // Unqueues what has played and queues what comes next; restarts after an underrun.
    void updateStream();
    void stop();
    bool isPlaying() const;
    // Stops and gives the source back; the voice is then stopped for good.
    void release();
    void applyGain(float volume);

    SoundResource* getResource() const { return mResource; }
    unsigned int getSource() const { return mSource; }
    bool hasSource() const { return mHasSource; }
    bool isStopped() const { return mStopped; }
    void setStopped(bool stopped) { mStopped = stopped; }
    float getVolume() const { return mVolume; }
    int getCurrentChunk() const { return mCurrentChunk; }
    int getAge() const { return mAge; }
    void setAge(int age) { mAge = age; }

    // The pool's free list: a free record holds the index of the next one.
    int nextFree = -1;

private:
    bool queueChunk(int index);

    unsigned int mSource = 0;
    SoundResource* mResource = nullptr;
    int mCurrentChunk = -1;
    float mVolume = 1.0f;
    bool mStopped = false;
    bool mHasSource = false;
    int mAge = 0;
};

} // namespace KX
