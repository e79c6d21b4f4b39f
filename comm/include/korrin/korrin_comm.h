/*
 * KorrinComm10: the STDComm serial multi-protocol object as an in-process
 * component. Create it through DllGetClassObject -> IClassFactory ->
 * CreateInstance and call its members through the _STDComm table.
 *
 * Every member returns a status code (KC_S_OK on success) with its result in
 * an out-parameter. On KC_DISP_E_EXCEPTION the object raised a numbered error;
 * KorrinGetErrorInfo fetches its number and description (UTF-8).
 *
 * Texts cross the boundary as counted byte strings (KcString): allocated by
 * KcStringAlloc, freed by KcStringFree. Strings passed in stay the caller's;
 * strings passed out become the caller's. Booleans are 16-bit, -1 true, 0 false.
 */
#ifndef KORRIN_KORRIN_COMM_H
#define KORRIN_KORRIN_COMM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KORRIN_EXPORT __attribute__((visibility("default")))

typedef int32_t KcStatus;

#define KC_S_OK ((KcStatus)0)
#define KC_S_FALSE ((KcStatus)1)
#define KC_E_NOTIMPL ((KcStatus)0x80004001u)
#define KC_E_NOINTERFACE ((KcStatus)0x80004002u)
#define KC_E_POINTER ((KcStatus)0x80004003u)
#define KC_E_FAIL ((KcStatus)0x80004005u)
#define KC_E_OUTOFMEMORY ((KcStatus)0x8007000Eu)
#define KC_CLASS_E_NOAGGREGATION ((KcStatus)0x80040110u)
#define KC_CLASS_E_CLASSNOTAVAILABLE ((KcStatus)0x80040111u)
#define KC_SELFREG_E_CLASS ((KcStatus)0x80040201u)
/* A numbered error was raised: see KorrinGetErrorInfo. */
#define KC_DISP_E_EXCEPTION ((KcStatus)0x80020009u)

/* The numbers KorrinGetErrorInfo gives. The line settings (30001..30006):
 * a text the property does not take. */
#define KORRIN_ERR_PORT_NAME ((int32_t)30001)
#define KORRIN_ERR_BAUD_RATE ((int32_t)30002)
#define KORRIN_ERR_PARITY ((int32_t)30003)
#define KORRIN_ERR_DATA_BITS ((int32_t)30004)
#define KORRIN_ERR_STOP_BITS ((int32_t)30005)
#define KORRIN_ERR_FLOW ((int32_t)30006)
/* PortOpen failed; the error detail's cause says why (one of the port's numbers below). */
#define KORRIN_ERR_OPEN_FAILED ((int32_t)30019)
/* The open line failed under the object (adapter gone, peer hung up); the port is closed. */
#define KORRIN_ERR_LINE_LOST ((int32_t)30020)
/* The port's own numbers. */
#define KORRIN_ERR_OVERFLOW ((int32_t)6)
#define KORRIN_ERR_INVALID_VALUE ((int32_t)380)
#define KORRIN_ERR_INVALID_PORT ((int32_t)8002) /* also: the device could not be opened */
#define KORRIN_ERR_PORT_ALREADY_OPEN ((int32_t)8005)
#define KORRIN_ERR_PORT_BUSY ((int32_t)8010) /* another program holds the device */
#define KORRIN_ERR_SET_STATE_FAILED ((int32_t)8015)
#define KORRIN_ERR_PORT_NOT_OPEN ((int32_t)8018)
#define KORRIN_ERR_WRITE_FAILED ((int32_t)8020)

typedef int16_t KcBool;
#define KC_TRUE ((KcBool)-1)
#define KC_FALSE ((KcBool)0)

typedef struct KcGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} KcGuid;

/* Counted string: the byte length sits in the 4 bytes before the pointer;
 * the bytes are also NUL-terminated. NULL is the empty text. */
typedef char* KcString;

KORRIN_EXPORT KcString KcStringAlloc(const char* bytes, uint32_t length);
KORRIN_EXPORT void KcStringFree(KcString text);
KORRIN_EXPORT uint32_t KcStringLength(KcString text);

/* Identities. */
#define KORRIN_TYPELIB_NAME "Korrincomm"
#define KORRIN_TYPELIB_DESCRIPTION "Korrin Multi Protocol Communication ActiveX DLL"
/* clang-format off */
/* {465B2FBF-6114-48A1-8037-29208D051732} */
#define KORRIN_CLSID_STDCOMM {0x465B2FBF, 0x6114, 0x48A1, {0x80, 0x37, 0x29, 0x20, 0x8D, 0x05, 0x17, 0x32}}
/* {AF179919-7700-4FA6-A424-1406D77C305C} */
#define KORRIN_IID_STDCOMM {0xAF179919, 0x7700, 0x4FA6, {0xA4, 0x24, 0x14, 0x06, 0xD7, 0x7C, 0x30, 0x5C}}
/* {FB33ECEF-8BE4-4AA5-A766-0A0267C0748D}: events Checked and OnComm; never raised. */
#define KORRIN_IID_STDCOMM_EVENTS {0xFB33ECEF, 0x8BE4, 0x4AA5, {0xA7, 0x66, 0x0A, 0x02, 0x67, 0xC0, 0x74, 0x8D}}
#define KORRIN_IID_IUNKNOWN {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}}
#define KORRIN_IID_IDISPATCH {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}}
#define KORRIN_IID_ICLASSFACTORY {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}}
/* clang-format on */

typedef struct IKcClassFactory IKcClassFactory;
typedef struct IKcClassFactoryVtbl {
    KcStatus (*QueryInterface)(IKcClassFactory* self, const KcGuid* iid, void** out);
    uint32_t (*AddRef)(IKcClassFactory* self);
    uint32_t (*Release)(IKcClassFactory* self);
    KcStatus (*CreateInstance)(IKcClassFactory* self, void* outer, const KcGuid* iid, void** out);
    KcStatus (*LockServer)(IKcClassFactory* self, KcBool lock);
} IKcClassFactoryVtbl;
struct IKcClassFactory {
    const IKcClassFactoryVtbl* vtbl;
};

/* The default interface of STDComm, members in interface order. */
/* One frame on the line, as the object saw it (SetFrameHook). */
#define KC_FRAME_SENT 0       /* a request handed to the port */
#define KC_FRAME_REPLY 1      /* a whole reply whose check code is right */
#define KC_FRAME_BAD_CHECK 2  /* a whole reply whose check code is wrong: RWcomm gives ESC for it */
#define KC_FRAME_OTHER_ITEM 3 /* a whole read reply for another item: passed over, the wait goes on */
#define KC_FRAME_NO_REPLY 4   /* the time-out passed before a reply was whole; bytes: what had come */
typedef struct KcFrame {
    int32_t kind;      /* KC_FRAME_* */
    int32_t attempt;   /* 1 for a request's first try, 2.. for its repeats in one RWcomm */
    int64_t elapsedUs; /* from the request handed to the port to this frame's last character
                        * (KC_FRAME_NO_REPLY: to the end of the wait); 0 for KC_FRAME_SENT */
    const char* bytes; /* valid during the call only */
    uint32_t length;
} KcFrame;
/* Called on the thread that calls RWcomm, while it runs. */
typedef void (*KcFrameHook)(void* context, const KcFrame* frame);

typedef struct _STDComm _STDComm;
typedef struct _STDCommVtbl {
    /* IUnknown */
    KcStatus (*QueryInterface)(_STDComm* self, const KcGuid* iid, void** out);
    uint32_t (*AddRef)(_STDComm* self);
    uint32_t (*Release)(_STDComm* self);
    /* IDispatch: late binding is not offered; call through this table. */
    KcStatus (*GetTypeInfoCount)(_STDComm* self, uint32_t* count);
    KcStatus (*GetTypeInfo)(_STDComm* self, uint32_t index, uint32_t lcid, void** info);
    KcStatus (*GetIDsOfNames)(_STDComm* self, const KcGuid* iid, char** names, uint32_t count, uint32_t lcid,
                              int32_t* ids);
    KcStatus (*Invoke)(_STDComm* self, int32_t id, const KcGuid* iid, uint32_t lcid, uint16_t flags, void* params,
                       void* result, void* exception, uint32_t* argError);
    /* Members */
    KcStatus (*get_Mewtcolflg)(_STDComm* self, KcBool* value);
    KcStatus (*put_Mewtcolflg)(_STDComm* self, KcBool value);
    KcStatus (*get_ModASCflg)(_STDComm* self, KcBool* value);
    KcStatus (*put_ModASCflg)(_STDComm* self, KcBool value);
    KcStatus (*get_ModRTUflg)(_STDComm* self, KcBool* value);
    KcStatus (*put_ModRTUflg)(_STDComm* self, KcBool value);
    KcStatus (*get_ModRTUspeed)(_STDComm* self, int16_t* value);
    KcStatus (*put_ModRTUspeed)(_STDComm* self, int16_t value);
    KcStatus (*get_BSuccessFlag)(_STDComm* self, KcBool* value);
    KcStatus (*put_BSuccessFlag)(_STDComm* self, KcBool value);
    /* Reply text, empty text (no reply) or ESC (check code failed). A lost line
     * is a numbered error (30020), and the port is closed: PortOpen reconnects. */
    KcStatus (*RWcomm)(_STDComm* self, KcString* addr, KcString* subAddr, KcString* cmdType, KcString* item,
                       KcString* data, int16_t* tries, KcString* result);
    KcStatus (*RecvBufClear)(_STDComm* self);
    KcStatus (*SendBufClear)(_STDComm* self);
    KcStatus (*PortClose)(_STDComm* self);
    KcStatus (*put_OutputBuffer)(_STDComm* self, KcString value);
    KcStatus (*get_OutputBuffer)(_STDComm* self, KcString* value);
    KcStatus (*get_InputBuffer)(_STDComm* self, KcString* value);
    KcStatus (*put_RecvError)(_STDComm* self, KcString value);
    KcStatus (*get_RecvError)(_STDComm* self, KcString* value);
    KcStatus (*put_TimeOut)(_STDComm* self, int32_t value);
    KcStatus (*put_OutputBufSize)(_STDComm* self, int32_t value);
    KcStatus (*get_OutputBufSize)(_STDComm* self, int32_t* value);
    KcStatus (*put_InputBufSize)(_STDComm* self, int32_t value);
    KcStatus (*get_InputBufSize)(_STDComm* self, int32_t* value);
    KcStatus (*put_Flow)(_STDComm* self, KcString value);
    KcStatus (*get_Flow)(_STDComm* self, KcString* value);
    KcStatus (*put_StopBit)(_STDComm* self, KcString value);
    KcStatus (*get_StopBit)(_STDComm* self, KcString* value);
    KcStatus (*put_Pality)(_STDComm* self, KcString value);
    KcStatus (*get_Pality)(_STDComm* self, KcString* value);
    KcStatus (*put_DataBit)(_STDComm* self, KcString value);
    KcStatus (*get_DataBit)(_STDComm* self, KcString* value);
    KcStatus (*put_BaudRate)(_STDComm* self, KcString value);
    KcStatus (*get_BaudRate)(_STDComm* self, KcString* value);
    KcStatus (*put_RThreshold)(_STDComm* self, int32_t value);
    KcStatus (*get_RThreshold)(_STDComm* self, int32_t* value);
    KcStatus (*get_CommID)(_STDComm* self, int32_t* value);
    KcStatus (*PortOpen)(_STDComm* self, KcBool* result);
    KcStatus (*put_Port)(_STDComm* self, KcString value);
    KcStatus (*get_Port)(_STDComm* self, KcString* value);
    KcStatus (*GetNData)(_STDComm* self, KcString* reply, int16_t* n, KcString* result);
    KcStatus (*isDataNum)(_STDComm* self, KcString* reply, int16_t* result);
    KcStatus (*get_EventsCheck)(_STDComm* self, KcBool* value);
    KcStatus (*put_EventsCheck)(_STDComm* self, KcBool value);
    KcStatus (*get_ComMsgCheck)(_STDComm* self, KcBool* value);
    KcStatus (*put_ComMsgCheck)(_STDComm* self, KcBool value);
    KcStatus (*get_SelectProtocol)(_STDComm* self, int16_t* value);
    KcStatus (*put_SelectProtocol)(_STDComm* self, int16_t value);
    /* Added after the original members, so older callers keep their layout.
     * KC_TRUE (the default): replies come at the line's speed, and the reply
     * wait sleeps through the characters' wire time. KC_FALSE: a peer that
     * writes at once (a simulator without pacing); the wait only polls. */
    KcStatus (*get_LinePaced)(_STDComm* self, KcBool* value);
    KcStatus (*put_LinePaced)(_STDComm* self, KcBool value);
    /* The device path PortOpen opens in place of the one Port names
     * (ports/COMn in the current folder, else /dev/ttyS<n-1>); it opens that
     * path or fails, never another. Empty text (the default) restores the
     * lookup. Port still names the line in error descriptions. */
    KcStatus (*get_PortDevice)(_STDComm* self, KcString* value);
    KcStatus (*put_PortDevice)(_STDComm* self, KcString value);
    /* The device path of the last PortOpen that returned true, kept after
     * PortClose; empty before the first. */
    KcStatus (*get_OpenedDevice)(_STDComm* self, KcString* value);
    /* Every frame of this object's requests and replies, with what became of
     * it; NULL stops it. The global trace hook is called as before. */
    KcStatus (*SetFrameHook)(_STDComm* self, KcFrameHook hook, void* context);
} _STDCommVtbl;
struct _STDComm {
    const _STDCommVtbl* vtbl;
};

/* The component server. */
KORRIN_EXPORT KcStatus DllGetClassObject(const KcGuid* clsid, const KcGuid* iid, void** out);
/* KC_S_OK when no object or server lock is alive, else KC_S_FALSE. */
KORRIN_EXPORT KcStatus DllCanUnloadNow(void);
/* Records class identity -> library path for the current user
 * ($XDG_CONFIG_HOME/korrin/classes/{CLSID}, else ~/.config/...). */
KORRIN_EXPORT KcStatus DllRegisterServer(void);
KORRIN_EXPORT KcStatus DllUnregisterServer(void);

/* The error raised by the last failing member call on this thread. Returns
 * KC_S_OK and clears it, or KC_S_FALSE when there is none. */
KORRIN_EXPORT KcStatus KorrinGetErrorInfo(int32_t* number, KcString* description);

/* The same error with the facts behind it, as values. The strings become the
 * caller's (NULL when empty). Returns KC_S_OK and clears the error, or
 * KC_S_FALSE when there is none. */
typedef struct KcErrorDetail {
    int32_t number;       /* as KorrinGetErrorInfo */
    int32_t cause;        /* the port's number behind KORRIN_ERR_OPEN_FAILED; else number */
    int32_t systemError;  /* errno of the system call that failed; 0 when none did */
    KcString reason;      /* what failed, in words: the system's text for systemError, else the
                           * object's own ("device disconnected": the line's other end went away;
                           * "in use by another program": another program holds the device) */
    KcString device;      /* the device path the port resolved to, when a port was involved */
    KcString description; /* as KorrinGetErrorInfo */
} KcErrorDetail;
KORRIN_EXPORT KcStatus KorrinGetErrorDetail(KcErrorDetail* detail);

/* The device path PortOpen opens for port number 1..8 (COMn) without a
 * PortDevice: "ports/COMn" when that path exists in the current folder (a
 * link that dangles included), else "/dev/ttyS<n-1>". */
KORRIN_EXPORT KcStatus KorrinDeviceForPort(int32_t number, KcString* device);

/* What the object needs from its host. Any pointer may be NULL.
 * yield: let the window system run (skipped while EventsCheck is true).
 * message: show a message box with an OK button (UTF-8 text).
 * trace: every frame sent (outgoing = 1) and every reply received. */
typedef struct KorrinHostHooks {
    void* context;
    void (*yield)(void* context);
    void (*message)(void* context, const char* text);
    void (*trace)(void* context, int outgoing, const char* bytes, uint32_t length);
} KorrinHostHooks;
KORRIN_EXPORT void KorrinSetHostHooks(const KorrinHostHooks* hooks);

#ifdef __cplusplus
}
#endif

#endif
