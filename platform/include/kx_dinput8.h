// Our stand-in for the DirectInput 8 calls the engine makes: the interface,
// the system mouse device with the standard mouse data format, acquire and
// state reads. Implemented on the SDL events the message pump sees.
#pragma once

#include "win32.h"

typedef int32_t HRESULT;
typedef uint32_t ULONG;

#define DI_OK ((HRESULT)0)
#define DIERR_GENERIC ((HRESULT)0x80004005)
#define DIERR_INVALIDPARAM ((HRESULT)0x80070057)
#define DIERR_INPUTLOST ((HRESULT)0x8007001E)
#define DIERR_NOTACQUIRED ((HRESULT)0x8007000C)
#define DIRECTINPUT_VERSION 0x0800

#ifndef SUCCEEDED
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#endif

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef const GUID& REFGUID;
typedef const GUID& REFIID;

extern const GUID IID_IDirectInput8A;
extern const GUID GUID_SysMouse;

// The standard mouse sample: relative x, y and wheel movement, four buttons
// (bit 7 set while down).
struct DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
};

struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwDataSize;
};
extern const DIDATAFORMAT c_dfDIMouse;

class IDirectInputDevice8A {
public:
    virtual ULONG Release() = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;

protected:
    virtual ~IDirectInputDevice8A() = default;
};

class IDirectInput8A {
public:
    virtual ULONG Release() = 0;
    virtual HRESULT CreateDevice(REFGUID device, IDirectInputDevice8A** created, void* outer) = 0;

protected:
    virtual ~IDirectInput8A() = default;
};

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID interfaceId, void** created, void* outer);
