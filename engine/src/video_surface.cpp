#include "video_surface.h"

#include "color.h"
#include "file.h"
#include "file_system.h"
#include "log_system.h"
#include "render_system_dx8.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "texture_dx8.h"
#include "texture_manager.h"

#include <ogg/ogg.h>
#include <theora/theora.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace KX {

struct VideoCodec {
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_page page;
    ogg_packet packet;
    theora_info info;
    theora_comment comment;
    theora_state state;
    yuv_buffer frame;
    // The three header packets as read: the decoder is made from them when
    // the first frame is wanted, so the parsed setup is not kept meanwhile.
    std::vector<unsigned char> headerBytes[3];
    ogg_packet headers[3];
    bool haveStream;
    bool haveSync;
    bool haveInfo;
    bool haveDecoder;
};

namespace {

void keepHeader(VideoCodec& c, int index, const ogg_packet& packet) {
    c.headerBytes[index].assign(packet.packet, packet.packet + packet.bytes);
    c.headers[index] = packet;
}

// The stream's parsed setup (Huffman and quantisation tables) goes back once
// its header has been read; what the surface reads of the info stays.
void dropSetup(VideoCodec& c) {
    theora_info kept = c.info;
    kept.codec_setup = nullptr;
    theora_comment_clear(&c.comment);
    theora_info_clear(&c.info);
    c.info = kept;
}

constexpr int kChunkSize = 4096;
constexpr int kBadPacket = -24; // OC_BADPACKET
const char* const kPackage = "default";

// T_k[i] = (k * i - 128 * k) >> 7: the chroma weights of the CPU conversion
// in 1/128 steps, shifted arithmetically as the integer formula asks.
struct ChromaTables {
    int16_t red[256];        // k = 175, from Cr
    int16_t greenBlue[256];  // k = 44, from Cb
    int16_t greenRed[256];   // k = 91, from Cr
    int16_t blue[256];       // k = 226, from Cb

    ChromaTables() {
        for (int i = 0; i < 256; ++i) {
            red[i] = int16_t((175 * i - 128 * 175) >> 7);
            greenBlue[i] = int16_t((44 * i - 128 * 44) >> 7);
            greenRed[i] = int16_t((91 * i - 128 * 91) >> 7);
            blue[i] = int16_t((226 * i - 128 * 226) >> 7);
        }
    }
};

const ChromaTables kTables;

inline uint8_t clampByte(int value) { return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value); }

uint32_t nextPowerOfTwo(uint32_t value) {
    uint32_t result = 1;
    while (result < value) {
        result <<= 1;
    }
    return result;
}

void freePlaneBuffer(VideoPlane& plane) {
    delete[] plane.buffer;
    plane.buffer = nullptr;
    plane.size = 0;
    plane.newFrame = false;
}

void allocatePlane(VideoPlane& plane, int kind, uint32_t width, uint32_t height) {
    plane.kind = kind;
    plane.bytesPerPixel = kind == VPK_RGBA ? 4 : kind == VPK_Y ? 1 : 2;
    plane.width = width;
    plane.height = height;
    plane.size = width * height * uint32_t(plane.bytesPerPixel);
    delete[] plane.buffer;
    plane.buffer = new uint8_t[plane.size ? plane.size : 1]();
    plane.newFrame = false;
}

} // namespace

bool loadShaderProgram(ShaderProgram& program, const char* pixelFile, const char* vertexFile) {
    RenderSystem* renderSystem = RenderSystem::instance();
    if (!renderSystem) {
        return false;
    }
    bool pixel = renderSystem->loadPixelShaderFile(&program, pixelFile) == 0;
    bool vertex = renderSystem->loadVertexShaderFile(&program, vertexFile) == 0;
    program.ready = pixel && vertex;
    return program.ready;
}

namespace {

// Every video surface, and every alpha video, draws with the same two shader
// files: their program is built once per device and shared. On a software
// rasterizer each built program holds more than a megabyte of generated code,
// and a level opens dozens of surfaces.
struct SharedProgram {
    std::string pixelFile;
    std::string vertexFile;
    const void* device = nullptr;
    ShaderProgram program;
    int users = 0;
};

std::mutex& sharedProgramsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<SharedProgram>& sharedPrograms() {
    static std::vector<SharedProgram> programs;
    return programs;
}

const void* currentDevice() {
    RenderSystem* renderSystem = RenderSystem::instance();
    return renderSystem && renderSystem->getDevice() ? renderSystem->getDevice()->device : nullptr;
}

bool sameShaders(const ShaderProgram& a, const ShaderProgram& b) {
    return a.pixelShader == b.pixelShader && a.vertexShader.handle == b.vertexShader.handle;
}

} // namespace

bool acquireSharedShaderProgram(ShaderProgram& program, const char* pixelFile, const char* vertexFile) {
    std::lock_guard<std::mutex> lock(sharedProgramsMutex());
    const void* device = currentDevice();
    std::vector<SharedProgram>& programs = sharedPrograms();
    for (SharedProgram& shared : programs) {
        if (device && shared.device == device && shared.pixelFile == pixelFile && shared.vertexFile == vertexFile) {
            ++shared.users;
            program = shared.program;
            return true;
        }
    }
    // A program that could not be built is not kept: a later surface tries
    // again (the files may have come since), and its parts are its own.
    if (!loadShaderProgram(program, pixelFile, vertexFile) || !device) {
        return program.ready;
    }
    SharedProgram shared;
    shared.pixelFile = pixelFile;
    shared.vertexFile = vertexFile;
    shared.device = device;
    shared.program = program;
    shared.users = 1;
    programs.push_back(shared);
    return true;
}

void releaseSharedShaderProgram(ShaderProgram& program) {
    std::unique_lock<std::mutex> lock(sharedProgramsMutex());
    std::vector<SharedProgram>& programs = sharedPrograms();
    const void* device = currentDevice();
    auto found = programs.end();
    for (auto it = programs.begin(); it != programs.end(); ++it) {
        // Handles are numbers of one device: the current device's entry first.
        if (program.ready && sameShaders(it->program, program) &&
            (found == programs.end() || it->device == device)) {
            found = it;
        }
    }
    bool release = true;
    if (found != programs.end()) {
        release = --found->users == 0;
        if (release) {
            // The shaders of a device that is gone went with it.
            bool deviceGone = found->device != device;
            programs.erase(found);
            if (deviceGone) {
                release = false;
            }
        }
    }
    lock.unlock();
    RenderSystem* renderSystem = RenderSystem::instance();
    if (release && renderSystem) {
        renderSystem->releaseShaderProgram(&program);
    }
    program = ShaderProgram();
}

VideoSurface::VideoSurface(VideoSurfaceData* external) : mCodec(new VideoCodec()) {
    mClock.restart();
    mValid = acquireSharedShaderProgram(mProgram, "yuv2rgb_ps", "yuv2rgb_vs");
    if (external) {
        mData = external;
        mExternal = true;
    } else {
        mData = new VideoSurfaceData;
        mExternal = false;
    }
}

VideoSurface::~VideoSurface() {
    close();
    // Plane data of our own outlives close only when nothing was ever opened.
    if (!mExternal) {
        delete mData;
    }
    mData = nullptr;
    releaseSharedShaderProgram(mProgram);
    delete mCodec;
}

VideoPlane* VideoSurface::primaryPlane() const {
    if (!mData) {
        return nullptr;
    }
    return &mData->planes[mValid ? VPK_Y : VPK_RGBA];
}

void VideoSurface::resetCodec() {
    VideoCodec& c = *mCodec;
    if (c.haveStream) {
        ogg_stream_clear(&c.stream);
    }
    if (c.haveSync) {
        ogg_sync_clear(&c.sync);
    }
    if (c.haveDecoder) {
        theora_clear(&c.state);
    }
    if (c.haveInfo) {
        theora_comment_clear(&c.comment);
        theora_info_clear(&c.info);
    }
    c = VideoCodec();
}

bool VideoSurface::readChunk() {
    if (!mReader) {
        return false;
    }
    char* buffer = ogg_sync_buffer(&mCodec->sync, kChunkSize);
    int count = mReader->read(buffer, kChunkSize);
    if (count < 0) {
        return false;
    }
    ogg_sync_wrote(&mCodec->sync, count);
    return count > 0;
}

int VideoSurface::open(const std::string& fileName) {
    std::lock_guard<std::recursive_mutex> lock(mDecodeMutex);
    if (fileName.empty()) {
        return 1;
    }
    if (mOpen || mReader) {
        close();
    }
    mFileName = fileName;
    mCutShortNamed = false;
    if (!mExternal && !mData) {
        mData = new VideoSurfaceData; // closed before: the old planes went with it
    }
    FileSystem* fileSystem = FileSystem::instance();
    mReader = fileSystem ? fileSystem->openFile(kPackage, fileName) : nullptr;
    if (!mReader) {
        return 1;
    }
    // A clip that cannot be shown is named, once, with what is wrong with it.
    if (!findTheoraStream()) {
        writeLog("ERROR: VideoSurface: %s holds no readable Theora stream", mFileName.c_str());
        close();
        return 1;
    }
    if (!readTheoraHeaders()) {
        writeLog("ERROR: VideoSurface: %s has damaged or missing Theora headers", mFileName.c_str());
        close();
        return 1;
    }
    if (!checkPicture()) {
        close();
        return 1;
    }
    startDecoder();
    dropSetup(*mCodec);
    startPlayback();
    allocatePlanes();
    return 0;
}

// Beginning-of-stream pages name every logical stream; the first one whose
// first packet is a Theora identification header is ours, and that packet
// is the first of its three headers.
bool VideoSurface::findTheoraStream() {
    resetCodec();
    VideoCodec& c = *mCodec;
    ogg_sync_init(&c.sync);
    c.haveSync = true;
    theora_info_init(&c.info);
    theora_comment_init(&c.comment);
    c.haveInfo = true;

    while (true) {
        if (ogg_sync_pageout(&c.sync, &c.page) <= 0) {
            if (!readChunk()) {
                break;
            }
            continue;
        }
        if (!ogg_page_bos(&c.page)) {
            if (c.haveStream) {
                ogg_stream_pagein(&c.stream, &c.page);
            }
            break;
        }
        ogg_stream_state test;
        ogg_stream_init(&test, ogg_page_serialno(&c.page));
        ogg_stream_pagein(&test, &c.page);
        ogg_packet packet;
        if (ogg_stream_packetout(&test, &packet) > 0 && !c.haveStream &&
            theora_decode_header(&c.info, &c.comment, &packet) >= 0) {
            keepHeader(c, 0, packet);
            c.stream = test;
            c.haveStream = true;
        } else {
            ogg_stream_clear(&test);
        }
    }
    if (!c.haveStream) {
        return false;
    }
    return true;
}

// The comment and setup headers that follow the identification header.
bool VideoSurface::readTheoraHeaders() {
    VideoCodec& c = *mCodec;
    int headers = 1;
    while (headers < 3) {
        int result = ogg_stream_packetout(&c.stream, &c.packet);
        if (result > 0) {
            if (theora_decode_header(&c.info, &c.comment, &c.packet) < 0) {
                return false;
            }
            keepHeader(c, headers, c.packet);
            ++headers;
            continue;
        }
        if (result < 0) {
            continue; // a gap in the stream; the next packet follows
        }
        if (ogg_sync_pageout(&c.sync, &c.page) > 0) {
            ogg_stream_pagein(&c.stream, &c.page);
        } else if (!readChunk()) {
            return false;
        }
    }
    return true;
}

// Refused here rather than drawn wrongly: the planes assume 4:2:0, and a
// frame rate needs a denominator.
bool VideoSurface::checkPicture() const {
    const theora_info& info = mCodec->info;
    if (info.pixelformat != OC_PF_420) {
        writeLog("ERROR: VideoSurface: %s is not 4:2:0 Y'CbCr", mFileName.c_str());
        return false;
    }
    if (info.fps_denominator == 0) {
        writeLog("ERROR: VideoSurface: %s has no frame rate", mFileName.c_str());
        return false;
    }
    if (info.frame_width == 0 || info.frame_height == 0 || info.offset_x + info.frame_width > info.width ||
        info.offset_y + info.frame_height > info.height) {
        writeLog("ERROR: VideoSurface: %s has a picture outside its frame", mFileName.c_str());
        return false;
    }
    return true;
}

// Logs the stream's colour space and comments (the decoder itself comes with the first frame).
void VideoSurface::startDecoder() {
    VideoCodec& c = *mCodec;
    switch (c.info.colorspace) {
    case OC_CS_UNSPECIFIED:
        writeLog("VideoSurface: colorspace not specified.");
        break;
    case OC_CS_ITU_REC_470M:
        writeLog("VideoSurface: colorspace ITU Rec 470M (NTSC)");
        break;
    case OC_CS_ITU_REC_470BG:
        writeLog("VideoSurface: colorspace ITU Rec 470BG (PAL)");
        break;
    default:
        writeLog("VideoSurface: Warning! unknown colorspace specified");
        break;
    }
    writeLog("VideoSurface: dump comments");
    writeLog("--BEGIN --");
    writeLog("Vendor: %s", c.comment.vendor ? c.comment.vendor : "");
    for (int i = 0; i < c.comment.comments; ++i) {
        writeLog("%.*s", c.comment.comment_lengths[i], c.comment.user_comments[i]);
    }
    writeLog("--END --");
}

// The decoder's frame stores are made when the first frame is wanted, not at
// open: a level opens dozens of surfaces that wait paused, most never shown.
bool VideoSurface::ensureDecoder() {
    VideoCodec& c = *mCodec;
    if (c.haveDecoder) {
        return true;
    }
    theora_info setup;
    theora_comment comment;
    theora_info_init(&setup);
    theora_comment_init(&comment);
    bool made = true;
    for (int i = 0; i < 3 && made; ++i) {
        ogg_packet packet = c.headers[i];
        packet.packet = c.headerBytes[i].data();
        made = theora_decode_header(&setup, &comment, &packet) >= 0;
    }
    made = made && theora_decode_init(&c.state, &setup) == 0;
    theora_comment_clear(&comment);
    theora_info_clear(&setup);
    if (!made) {
        return false;
    }
    c.haveDecoder = true;
    return true;
}

// A rewound stream starts again at its first key frame, which a new decoder
// reads as well as the old one: the old one's stores are given back until then.
void VideoSurface::releaseDecoder() {
    VideoCodec& c = *mCodec;
    if (c.haveDecoder) {
        theora_clear(&c.state);
        c.haveDecoder = false;
    }
}

// Open and playing from the first frame, timed by the stream's frame rate.
void VideoSurface::startPlayback() {
    const theora_info& info = mCodec->info;
    mOpen = true;
    mEnded = false;
    mPlaying = true;
    mCurrentTime = 0.0f;
    mTimeOffset = 0.0f;
    mFrameCount = 0;
    mFps = float(info.fps_numerator) / float(info.fps_denominator);
    mFrameDuration = std::fabs(mFps) < FLT_EPSILON ? 0.0f : 1.0f / mFps;
    // Only the picture is shown: the coded frame around it holds padding
    // that the encoder filled as it liked.
    mPictureX = info.offset_x;
    mPictureY = info.offset_y;
    mPictureWidth = info.frame_width;
    mPictureHeight = info.frame_height;
    mClock.restart();
}

bool VideoSurface::allocatePlanes() {
    const uint32_t w = mPictureWidth;
    const uint32_t h = mPictureHeight;
    const uint32_t cw = (w + 1) / 2;
    const uint32_t ch = (h + 1) / 2;
    if (mExternal) {
        if (!mData) {
            return false;
        }
        // Only the records of the active path are filled; frames of another
        // size would be copied past the ends of their buffers.
        const VideoPlane* p = mData->planes;
        const bool fits = mValid ? p[VPK_Y].width == w && p[VPK_Y].height == h && p[VPK_UV].width == cw &&
                                       p[VPK_UV].height == ch && p[VPK_Y].buffer && p[VPK_UV].buffer
                                 : p[VPK_RGBA].width == w && p[VPK_RGBA].height == h && p[VPK_RGBA].buffer;
        if (!fits) {
            writeLog("[VideoSurface] External vs data NOT VALID");
            mData = nullptr;
            mExternal = false;
            return false;
        }
        return true;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mBufferMutex);
        if (mValid) {
            if (!mData->planes[VPK_Y].buffer) {
                allocatePlane(mData->planes[VPK_Y], VPK_Y, w, h);
            }
            if (!mData->planes[VPK_UV].buffer) {
                allocatePlane(mData->planes[VPK_UV], VPK_UV, cw, ch);
            }
        } else if (!mData->planes[VPK_RGBA].buffer) {
            allocatePlane(mData->planes[VPK_RGBA], VPK_RGBA, w, h);
        }
    }
    if (mValid) {
        createPlaneTextures(mData->planes[VPK_Y], TF_L8);
        createPlaneTextures(mData->planes[VPK_UV], TF_A8L8);
        mData->planes[VPK_Y].created = true;
        mData->planes[VPK_UV].created = true;
    } else {
        createPlaneTextures(mData->planes[VPK_RGBA], TF_A8R8G8B8);
        mData->planes[VPK_RGBA].created = true;
    }
    return true;
}

int VideoSurface::createPlaneTextures(VideoPlane& plane, int format) {
    std::lock_guard<std::recursive_mutex> lock(mTextureMutex);
    TextureManager* textures = TextureManager::checkInstance();
    SpriteManager<Sprite>* sprites = SpriteManager<Sprite>::checkInstance();
    const uint32_t tw = nextPowerOfTwo(plane.width);
    const uint32_t th = nextPowerOfTwo(plane.height);
    for (int i = 0; i < 3; ++i) {
        Texture* texture = textures->createEmptyTexture(tw, th, format);
        if (!texture) {
            return 1;
        }
        Sprite* sprite = sprites->createSpriteFromData(texture);
        if (!sprite) {
            return 1;
        }
        plane.textures[i] = texture;
        plane.sprites[i] = sprite;
        sprite->setSrcRect(0, Rect(0.0f, 0.0f, float(plane.width), float(plane.height)), false);
        sprite->updateTexCoords();
        sprite->setSize(Vector2<float>(float(plane.width), float(plane.height)));
    }
    return 0;
}

void VideoSurface::releasePlaneSprites(VideoPlane& plane) {
    SpriteManager<Sprite>* sprites = SpriteManager<Sprite>::instance();
    for (int i = 0; i < 3; ++i) {
        if (plane.sprites[i] && sprites) {
            sprites->releaseSprite(plane.sprites[i]);
        }
        plane.sprites[i] = nullptr;
        plane.textures[i] = nullptr; // the sprites held the references
    }
    plane.created = false;
    plane.uploaded = false;
    plane.current = 0;
}

void VideoSurface::close() {
    std::lock_guard<std::recursive_mutex> decodeLock(mDecodeMutex);
    std::lock_guard<std::recursive_mutex> textureLock(mTextureMutex);
    std::lock_guard<std::recursive_mutex> bufferLock(mBufferMutex);
    closeLocked();
}

void VideoSurface::closeLocked() {
    resetCodec();
    if (mReader) {
        mReader->close();
        delete mReader;
        mReader = nullptr;
    }
    if (mExternal) {
        mData = nullptr;
    } else if (mData) {
        for (VideoPlane& plane : mData->planes) {
            freePlaneBuffer(plane);
            releasePlaneSprites(plane);
        }
        delete mData;
        mData = nullptr;
    }
    mOpen = false;
    mEnded = false;
}

void VideoSurface::restart(bool clearUploaded) {
    std::lock_guard<std::recursive_mutex> lock(mDecodeMutex);
    releaseDecoder();
    rewind(clearUploaded);
}

void VideoSurface::rewind(bool clearUploaded) {
    mClock.restart();
    mTimeOffset = 0.0f;
    mFrameCount = 0;
    mEnded = false;
    if (clearUploaded) {
        if (VideoPlane* plane = primaryPlane()) {
            plane->uploaded = false;
        }
    }
    if (mReader) {
        mReader->close();
        delete mReader;
    }
    FileSystem* fileSystem = FileSystem::instance();
    mReader = fileSystem ? fileSystem->openFile(kPackage, mFileName) : nullptr;
    if (!mReader) {
        // The file went away while the video played: it stops on its last frame.
        mEnded = true;
        return;
    }
    VideoCodec& c = *mCodec;
    ogg_stream_reset(&c.stream);
    ogg_sync_reset(&c.sync);
    // Skip the identification header (it sits on a beginning-of-stream page)
    // and consume the comment and setup headers: the decoder keeps its setup.
    int skipped = 0;
    while (skipped < 2) {
        int result = ogg_stream_packetout(&c.stream, &c.packet);
        if (result > 0) {
            ++skipped;
            continue;
        }
        if (result < 0) {
            continue;
        }
        if (ogg_sync_pageout(&c.sync, &c.page) > 0) {
            if (!ogg_page_bos(&c.page)) {
                ogg_stream_pagein(&c.stream, &c.page);
            }
        } else if (!readChunk()) {
            mEnded = true;
            return;
        }
    }
}

// At the end of the file the stream's last page, which marks its end, has
// come in whole. When it has not, the file was cut: its last frames are gone
// and the video ends (or loops) early, which nothing else would tell.
void VideoSurface::nameIfCutShort() {
    const VideoCodec& c = *mCodec;
    if (mCutShortNamed || !c.haveStream || !c.haveSync) {
        return;
    }
    const bool partPageLeft = c.sync.fill > c.sync.returned;
    if (c.stream.e_o_s && !partPageLeft) {
        return;
    }
    writeLog("ERROR: VideoSurface: %s is cut short: the file ends before its Theora stream does", mFileName.c_str());
    mCutShortNamed = true;
}

void VideoSurface::update() {
    std::lock_guard<std::recursive_mutex> lock(mDecodeMutex);
    if (!mOpen || mEnded || paused || !(mPlaying || mFrameCount == 0)) {
        return;
    }
    mCurrentTime = mTimeOffset + mClock.getElapsed();
    if (float(mFrameCount) < mCurrentTime * mFps) {
        decodeFrame();
    }
}

bool VideoSurface::waitingForUpload() const {
    if (mValid) {
        return mData->planes[VPK_Y].newFrame || mData->planes[VPK_UV].newFrame;
    }
    return mData->planes[VPK_RGBA].newFrame;
}

int VideoSurface::decodeFrame() {
    std::lock_guard<std::recursive_mutex> lock(mDecodeMutex);
    if (!mOpen || mEnded || (!mPlaying && mFrameCount > 0) || !mData) {
        return 1;
    }
    {
        std::lock_guard<std::recursive_mutex> bufferLock(mBufferMutex);
        if (waitingForUpload()) {
            return 1;
        }
    }
    VideoCodec& c = *mCodec;
    bool rewound = false;
    for (;;) {
        if (ogg_stream_packetout(&c.stream, &c.packet) > 0) {
            if (!ensureDecoder()) {
                close();
                return 1;
            }
            if (theora_decode_packetin(&c.state, &c.packet) == kBadPacket) {
                close();
                return 1;
            }
            if (theora_decode_YUVout(&c.state, &c.frame) != 0) {
                close();
                return 1;
            }
            if (mValid) {
                copyPlanes();
            } else {
                convertToRGBA();
            }
            ++mFrameCount;
            return 0;
        }
        // Pages already in the sync buffer come before another read: the
        // rewind may have read the whole of a short file.
        if (ogg_sync_pageout(&c.sync, &c.page) > 0) {
            ogg_stream_pagein(&c.stream, &c.page);
            continue;
        }
        if (readChunk()) {
            continue;
        }
        nameIfCutShort();
        // A file without a single frame would rewind for ever.
        if (!looping || rewound) {
            mEnded = true;
            return 1;
        }
        // A looping video keeps its decoder across the rewind.
        rewind(false);
        rewound = true;
        if (mEnded) {
            return 1;
        }
    }
}

void VideoSurface::copyPlanes() {
    std::lock_guard<std::recursive_mutex> lock(mBufferMutex);
    VideoPlane& y = mData->planes[VPK_Y];
    VideoPlane& uv = mData->planes[VPK_UV];
    if (!y.buffer || !uv.buffer) {
        return;
    }
    const yuv_buffer& f = mCodec->frame;
    for (uint32_t row = 0; row < y.height; ++row) {
        const uint8_t* source = f.y + ptrdiff_t(mPictureY + row) * f.y_stride + mPictureX;
        std::memcpy(y.buffer + size_t(row) * y.width, source, y.width);
    }
    const uint32_t cx = mPictureX / 2;
    const uint32_t cy = mPictureY / 2;
    for (uint32_t row = 0; row < uv.height; ++row) {
        const uint8_t* cb = f.u + ptrdiff_t(cy + row) * f.uv_stride + cx;
        const uint8_t* cr = f.v + ptrdiff_t(cy + row) * f.uv_stride + cx;
        uint8_t* out = uv.buffer + size_t(row) * uv.width * 2;
        for (uint32_t column = 0; column < uv.width; ++column) {
            out[column * 2] = cb[column];
            out[column * 2 + 1] = cr[column];
        }
    }
    y.newFrame = true;
    uv.newFrame = true;
}

void VideoSurface::convertPixels(const uint8_t* y, int yStride, const uint8_t* cb, const uint8_t* cr, int uvStride,
                                 uint32_t width, uint32_t height, uint8_t* rgba) {
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* luma = y + ptrdiff_t(row) * yStride;
        const uint8_t* blue = cb + ptrdiff_t(row / 2) * uvStride;
        const uint8_t* red = cr + ptrdiff_t(row / 2) * uvStride;
        for (uint32_t column = 0; column < width; ++column) {
            const int l = luma[column];
            const int b = blue[column / 2];
            const int r = red[column / 2];
            rgba[0] = clampByte(l + kTables.red[r]);
            rgba[1] = clampByte(l - kTables.greenBlue[b] - kTables.greenRed[r]);
            rgba[2] = clampByte(l + kTables.blue[b]);
            rgba[3] = 255;
            rgba += 4;
        }
    }
}

void VideoSurface::convertToRGBA() {
    std::lock_guard<std::recursive_mutex> lock(mBufferMutex);
    VideoPlane& plane = mData->planes[VPK_RGBA];
    if (!plane.buffer) {
        return;
    }
    const yuv_buffer& f = mCodec->frame;
    // The picture starts at an even luma position in every stream libtheora
    // writes; an odd offset shifts the chroma by half a sample, which is
    // below what anyone sees.
    const uint8_t* y = f.y + ptrdiff_t(mPictureY) * f.y_stride + mPictureX;
    const uint8_t* cb = f.u + ptrdiff_t(mPictureY / 2) * f.uv_stride + mPictureX / 2;
    const uint8_t* cr = f.v + ptrdiff_t(mPictureY / 2) * f.uv_stride + mPictureX / 2;
    convertPixels(y, f.y_stride, cb, cr, f.uv_stride, plane.width, plane.height, plane.buffer);
    plane.newFrame = true;
}

void VideoSurface::uploadPlane(VideoPlane& plane) {
    if (!plane.newFrame || !plane.buffer) {
        return;
    }
    Sprite* sprite = plane.sprites[plane.current];
    if (!sprite || !sprite->getTexture()) {
        return;
    }
    const int next = (plane.current + 1) % 3;
    Texture* texture = plane.textures[next];
    if (!texture || !texture->isReady()) {
        return; // its device object comes at the next frame end
    }
    const int pixelFormat = plane.kind == VPK_Y ? 18 : plane.kind == VPK_UV ? 17 : 0;
    if (texture->updatePixels(plane.width, plane.height, plane.buffer, pixelFormat) != 0) {
        return;
    }
    plane.current = next;
    plane.newFrame = false;
    plane.uploaded = true;
}

void VideoSurface::uploadFrames() {
    std::lock_guard<std::recursive_mutex> bufferLock(mBufferMutex);
    std::lock_guard<std::recursive_mutex> textureLock(mTextureMutex);
    if (!mData) {
        return;
    }
    if (mValid) {
        uploadPlane(mData->planes[VPK_Y]);
        uploadPlane(mData->planes[VPK_UV]);
    } else {
        uploadPlane(mData->planes[VPK_RGBA]);
    }
}

void VideoSurface::writeChromaCoordinates(VideoPlane& y, VideoPlane& uv) {
    Sprite* luma = y.sprites[y.current];
    Sprite* chroma = uv.sprites[uv.current];
    Texture* chromaTexture = uv.textures[uv.current];
    const float width = float(chromaTexture->getWidth());
    const float height = float(chromaTexture->getHeight());
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const Vector2<float>& texels = chroma->getGridTexCoord(column, row);
            luma->setPointColor(unsigned(row * 2 + column), Color(texels.x / width, texels.y / height, 1.0f, 1.0f));
        }
    }
}

void drawVideoPlanes(VideoSurface& colour, VideoSurface* alpha, ShaderProgram& program, int constantRegister) {
    RenderSystem* renderSystem = RenderSystem::checkInstance();
    VideoPlane& y = colour.mData->planes[VPK_Y];
    VideoPlane& uv = colour.mData->planes[VPK_UV];
    VideoSurface::writeChromaCoordinates(y, uv);
    renderSystem->setStageTexture(1, uv.textures[uv.current]);
    if (alpha) {
        VideoPlane& alphaY = alpha->mData->planes[VPK_Y];
        VideoPlane& alphaUV = alpha->mData->planes[VPK_UV];
        renderSystem->setStageTexture(2, alphaY.textures[alphaY.current]);
        renderSystem->setStageTexture(3, alphaUV.textures[alphaUV.current]);
    }
    renderSystem->setShaderProgram(&program);
    renderSystem->setVertexShaderConstant(constantRegister, renderSystem->getTransposedTransform());
    Sprite* sprite = y.sprites[y.current];
    sprite->updateVertices();
    sprite->draw();
    renderSystem->clearShaderProgram();
    renderSystem->setStageTexture(1, nullptr);
    if (alpha) {
        renderSystem->setStageTexture(2, nullptr);
        renderSystem->setStageTexture(3, nullptr);
    }
}

void VideoSurface::draw() {
    std::lock_guard<std::recursive_mutex> lock(mTextureMutex);
    if (!mData) {
        return;
    }
    if (mValid && mProgram.ready) {
        VideoPlane& y = mData->planes[VPK_Y];
        VideoPlane& uv = mData->planes[VPK_UV];
        if (y.created && uv.created && y.uploaded && uv.uploaded) {
            drawVideoPlanes(*this, nullptr, mProgram, mConstantRegister);
        }
        return;
    }
    VideoPlane& rgba = mData->planes[VPK_RGBA];
    if (rgba.created && rgba.uploaded) {
        Sprite* sprite = rgba.sprites[rgba.current];
        sprite->updateVertices();
        sprite->draw();
    }
}

void VideoSurface::setPosition(const Vector2<float>& position) {
    std::lock_guard<std::recursive_mutex> lock(mTextureMutex);
    if (VideoPlane* plane = primaryPlane()) {
        for (Sprite* sprite : plane->sprites) {
            if (sprite) {
                sprite->setPosition(position);
            }
        }
    }
}

void VideoSurface::setSize(const Vector2<float>& size) {
    std::lock_guard<std::recursive_mutex> lock(mTextureMutex);
    if (VideoPlane* plane = primaryPlane()) {
        for (Sprite* sprite : plane->sprites) {
            if (sprite) {
                sprite->setSize(size);
            }
        }
    }
}

void VideoSurface::setScale(const Vector2<float>& scale) {
    std::lock_guard<std::recursive_mutex> lock(mTextureMutex);
    if (VideoPlane* plane = primaryPlane()) {
        for (Sprite* sprite : plane->sprites) {
            if (sprite) {
                sprite->setScale(scale);
            }
        }
    }
}

Vector2<float> VideoSurface::getSize() {
    std::lock_guard<std::recursive_mutex> lock(mTextureMutex);
    VideoPlane* plane = primaryPlane();
    if (!plane || !plane->sprites[plane->current]) {
        return Vector2<float>(1.0f, 1.0f);
    }
    return plane->sprites[plane->current]->getSize();
}

} // namespace KX
