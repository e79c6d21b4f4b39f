// The component face of STDComm: class factory, the _STDComm table, counted
// strings, error info and registration.
#include "korrin/korrin_comm.h"

#include "comm_error.h"
#include "std_comm.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// g_objects counts live STDComm objects. g_locks counts factory references and LockServer locks.
// DllCanUnloadNow allows unloading only when both are zero.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// Host hooks are read at call time, so hooks installed after creation apply.
KorrinHostHooks g_hooks{};

// Each thread has its own last error. call sets it when a CommError escapes a member, and
// KorrinGetErrorInfo or KorrinGetErrorDetail clears it when read. A later successful call does not
// clear it.
thread_local bool t_hasError = false;
thread_local korrin::CommError t_error{0, {}};

// A null iid or clsid never matches, so a request without an id fails instead of dereferencing
// null.
bool sameGuid(const KcGuid* a, const KcGuid& b) { return a != nullptr && std::memcmp(a, &b, sizeof b) == 0; }

const KcGuid kClsid = KORRIN_CLSID_STDCOMM;
const KcGuid kIidStdComm = KORRIN_IID_STDCOMM;
const KcGuid kIidUnknown = KORRIN_IID_IUNKNOWN;
const KcGuid kIidDispatch = KORRIN_IID_IDISPATCH;
const KcGuid kIidFactory = KORRIN_IID_ICLASSFACTORY;

korrin::HostHooks hostHooks()
{
    // The lambdas capture nothing and look up g_hooks on each call. Without hooks, yield and trace
    // do nothing, and message falls back to stderr.
    korrin::HostHooks h;
    h.yield = [] {
        if (g_hooks.yield)
            g_hooks.yield(g_hooks.context);
    };
    h.message = [](const std::string& text) {
        if (g_hooks.message)
            g_hooks.message(g_hooks.context, text.c_str());
        else
            std::fprintf(stderr, "%s\n", text.c_str());
    };
    h.trace = [](bool outgoing, std::string_view bytes) {
        if (g_hooks.trace)
            g_hooks.trace(g_hooks.context, outgoing ? 1 : 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    };
    return h;
}

struct Impl {
    std::atomic<uint32_t> refs{1};
    // refs starts at 1 for the reference that factoryCreateInstance drops after its
    // QueryInterface. The port and clock are handed to StdComm as unique_ptrs.
    korrin::StdComm comm{std::make_unique<korrin::TermiosPort>(), std::make_unique<korrin::SystemClock>(), hostHooks()};
};

// Standard layout, so a pointer to the interface is a pointer to the object.
struct Object {
    // iface must stay the first field, because implOf and Release cast the interface pointer back
    // to Object.
    _STDComm iface;
    Impl* impl;
};

// self must point at the iface of an Object made by factoryCreateInstance.
Impl* implOf(_STDComm* self) { return reinterpret_cast<Object*>(self)->impl; }

// A null KcString reads as empty, and the stored length is used, so embedded NUL bytes are kept.
std::string text(KcString s) { return s ? std::string(s, KcStringLength(s)) : std::string(); }

KcStatus putText(KcString* out, const std::string& value)
{
    if (!out)
        return KC_E_POINTER;
    *out = KcStringAlloc(value.data(), static_cast<uint32_t>(value.size()));
    // KcStringAlloc still allocates for length 0, so a null result means the allocation failed.
    // The new string is not freed here; it goes to the caller.
    return (*out || value.empty()) ? KC_S_OK : KC_E_OUTOFMEMORY;
}

KcBool toBool(bool b) { return b ? KC_TRUE : KC_FALSE; }

// Runs one member: numbered errors become KC_DISP_E_EXCEPTION plus error info.
template <class F> KcStatus call(_STDComm* self, F&& body)
{
    if (!self)
        return KC_E_POINTER;
    // Exceptions are turned into status codes here. Only CommError records error info; bad_alloc
    // and anything else return a bare status.
    try {
        return body(implOf(self)->comm);
    } catch (const korrin::CommError& e) {
        t_error = e;
        t_hasError = true;
        return KC_DISP_E_EXCEPTION;
    } catch (const std::bad_alloc&) {
        return KC_E_OUTOFMEMORY;
    } catch (...) {
        return KC_E_FAIL;
    }
}

template <class T> KcStatus out(T* where, T value)
{
    // A null destination returns KC_E_POINTER and writes nothing.
    if (!where)
        return KC_E_POINTER;
    *where = value;
    return KC_S_OK;
}

KcStatus QueryInterface(_STDComm* self, const KcGuid* iid, void** result);
uint32_t AddRef(_STDComm* self) { return ++implOf(self)->refs; }
uint32_t Release(_STDComm* self)
{
    // When the count reaches 0, the Impl and then the Object are deleted, and self must not be
    // used again.
    const uint32_t left = --implOf(self)->refs;
    if (left == 0) {
        Object* obj = reinterpret_cast<Object*>(self);
        delete obj->impl;
        delete obj;
        --g_objects;
    }
    return left;
}

KcStatus QueryInterface(_STDComm* self, const KcGuid* iid, void** result)
{
    if (!result)
        return KC_E_POINTER;
    // One vtable serves IUnknown, IDispatch and STDComm, so each request returns the same pointer
    // with one added reference.
    if (sameGuid(iid, kIidUnknown) || sameGuid(iid, kIidDispatch) || sameGuid(iid, kIidStdComm)) {
        AddRef(self);
        *result = self;
        return KC_S_OK;
    }
    *result = nullptr;
    return KC_E_NOINTERFACE;
}

// No type info is reported, and name lookup and Invoke return KC_E_NOTIMPL, so callers must use
// the vtable slots directly.
KcStatus GetTypeInfoCount(_STDComm*, uint32_t* count) { return out(count, 0u); }
KcStatus GetTypeInfo(_STDComm*, uint32_t, uint32_t, void**) { return KC_E_NOTIMPL; }
KcStatus GetIDsOfNames(_STDComm*, const KcGuid*, char**, uint32_t, uint32_t, int32_t*) { return KC_E_NOTIMPL; }
KcStatus Invoke(_STDComm*, int32_t, const KcGuid*, uint32_t, uint16_t, void*, void*, void*, uint32_t*)
{
    return KC_E_NOTIMPL;
}

using korrin::StdComm;

// Reads and writes a public StdComm field directly. Any nonzero KcBool is stored as true.
#define KC_BOOL_MEMBER(name, field)                                                                                    \
    KcStatus get_##name(_STDComm* self, KcBool* v)                                                                     \
    {                                                                                                                  \
        return call(self, [&](StdComm& c) { return out(v, toBool(c.field)); });                                        \
    }                                                                                                                  \
    KcStatus put_##name(_STDComm* self, KcBool v)                                                                      \
    {                                                                                                                  \
        return call(self, [&](StdComm& c) {                                                                            \
            c.field = v != 0;                                                                                          \
            return KC_S_OK;                                                                                            \
        });                                                                                                            \
    }

KC_BOOL_MEMBER(Mewtcolflg, mewtcolflg)
KC_BOOL_MEMBER(ModASCflg, modASCflg)
KC_BOOL_MEMBER(ModRTUflg, modRTUflg)
KC_BOOL_MEMBER(BSuccessFlag, bSuccessFlag)
#undef KC_BOOL_MEMBER

KcStatus get_ModRTUspeed(_STDComm* self, int16_t* v)
{
    return call(self, [&](StdComm& c) { return out(v, c.modRTUspeed); });
}
KcStatus put_ModRTUspeed(_STDComm* self, int16_t v)
{
    return call(self, [&](StdComm& c) {
        c.modRTUspeed = v;
        return KC_S_OK;
    });
}

KcStatus RWcomm(_STDComm* self, KcString* addr, KcString* sub, KcString* cmd, KcString* item, KcString* data,
                int16_t* tries, KcString* result)
{
    // Every in and out pointer is checked before StdComm runs. The inputs are passed by pointer
    // but only read; tries is passed by value.
    if (!addr || !sub || !cmd || !item || !data || !tries || !result)
        return KC_E_POINTER;
    return call(self, [&](StdComm& c) {
        return putText(result, c.RWcomm(text(*addr), text(*sub), text(*cmd), text(*item), text(*data), *tries));
    });
}

KcStatus RecvBufClear(_STDComm* self)
{
    return call(self, [](StdComm& c) {
        c.RecvBufClear();
        return KC_S_OK;
    });
}
KcStatus SendBufClear(_STDComm* self)
{
    return call(self, [](StdComm& c) {
        c.SendBufClear();
        return KC_S_OK;
    });
}
KcStatus PortClose(_STDComm* self)
{
    return call(self, [](StdComm& c) {
        c.PortClose();
        return KC_S_OK;
    });
}

// These macros forward to StdComm's setters and getters inside call. Long getters are narrowed to
// int32_t.
#define KC_TEXT_PUT(name, setter)                                                                                      \
    KcStatus put_##name(_STDComm* self, KcString v)                                                                    \
    {                                                                                                                  \
        return call(self, [&](StdComm& c) {                                                                            \
            c.setter(text(v));                                                                                         \
            return KC_S_OK;                                                                                            \
        });                                                                                                            \
    }
#define KC_TEXT_GET(name, getter)                                                                                      \
    KcStatus get_##name(_STDComm* self, KcString* v)                                                                   \
    {                                                                                                                  \
        return call(self, [&](StdComm& c) { return putText(v, c.getter()); });                                         \
    }
#define KC_LONG_PUT(name, setter)                                                                                      \
    KcStatus put_##name(_STDComm* self, int32_t v)                                                                     \
    {                                                                                                                  \
        return call(self, [&](StdComm& c) {                                                                            \
            c.setter(v);                                                                                               \
            return KC_S_OK;                                                                                            \
        });                                                                                                            \
    }
#define KC_LONG_GET(name, getter)                                                                                      \
    KcStatus get_##name(_STDComm* self, int32_t* v)                                                                    \
    {                                                                                                                  \
        return call(self, [&](StdComm& c) { return out(v, static_cast<int32_t>(c.getter())); });                       \
    }

KC_TEXT_PUT(OutputBuffer, setOutputBuffer)
KC_TEXT_GET(OutputBuffer, outputBuffer)
KC_TEXT_GET(InputBuffer, inputBuffer)
KC_TEXT_PUT(RecvError, setRecvError)
KC_TEXT_GET(RecvError, recvError)
KC_LONG_PUT(TimeOut, setTimeOut)
KC_LONG_PUT(OutputBufSize, setOutputBufSize)
KC_LONG_GET(OutputBufSize, outputBufSize)
KC_LONG_PUT(InputBufSize, setInputBufSize)
KC_LONG_GET(InputBufSize, inputBufSize)
KC_TEXT_PUT(Flow, setFlow)
KC_TEXT_GET(Flow, flow)
KC_TEXT_PUT(StopBit, setStopBit)
KC_TEXT_GET(StopBit, stopBit)
KC_TEXT_PUT(Pality, setPality)
KC_TEXT_GET(Pality, pality)
KC_TEXT_PUT(DataBit, setDataBit)
KC_TEXT_GET(DataBit, dataBit)
KC_TEXT_PUT(BaudRate, setBaudRate)
KC_TEXT_GET(BaudRate, baudRate)
KC_LONG_PUT(RThreshold, setRThreshold)
KC_LONG_GET(RThreshold, rThreshold)
KC_LONG_GET(CommID, commId)
KC_TEXT_PUT(Port, setPort)
KC_TEXT_GET(Port, port)
KC_TEXT_PUT(PortDevice, setPortDevice)
KC_TEXT_GET(PortDevice, portDevice)
KC_TEXT_GET(OpenedDevice, openedDevice)

KcStatus SetFrameHook(_STDComm* self, KcFrameHook hook, void* context)
{
    return call(self, [&](StdComm& c) {
        // A null hook clears any installed hook.
        if (!hook) {
            c.setFrameHook({});
            return KC_S_OK;
        }
        // The KcFrame points into f.bytes, so the hook may only use those bytes during its own
        // call; context is passed back unchanged.
        c.setFrameHook([hook, context](const korrin::FrameReport& f) {
            const KcFrame frame{static_cast<int32_t>(f.kind), f.attempt, f.elapsedUs, f.bytes.data(),
                                static_cast<uint32_t>(f.bytes.size())};
            hook(context, &frame);
        });
        return KC_S_OK;
    });
}
#undef KC_TEXT_PUT
#undef KC_TEXT_GET
#undef KC_LONG_PUT
#undef KC_LONG_GET

KcStatus PortOpen(_STDComm* self, KcBool* result)
{
    if (!result)
        return KC_E_POINTER;
    return call(self, [&](StdComm& c) { return out(result, toBool(c.PortOpen())); });
}

KcStatus GetNData(_STDComm* self, KcString* reply, int16_t* n, KcString* result)
{
    if (!reply || !n)
        return KC_E_POINTER;
    // result is not checked up front: a null result makes putText return KC_E_POINTER only after
    // GetNData has run.
    return call(self, [&](StdComm& c) { return putText(result, c.GetNData(text(*reply), *n)); });
}

KcStatus isDataNum(_STDComm* self, KcString* reply, int16_t* result)
{
    if (!reply)
        return KC_E_POINTER;
    return call(self, [&](StdComm& c) { return out(result, c.isDataNum(text(*reply))); });
}

KcStatus get_EventsCheck(_STDComm* self, KcBool* v)
{
    return call(self, [&](StdComm& c) { return out(v, toBool(c.eventsCheck())); });
}
KcStatus put_EventsCheck(_STDComm* self, KcBool v)
{
    return call(self, [&](StdComm& c) {
        c.setEventsCheck(v != 0);
        return KC_S_OK;
    });
}
KcStatus get_ComMsgCheck(_STDComm* self, KcBool* v)
{
    return call(self, [&](StdComm& c) { return out(v, toBool(c.comMsgCheck())); });
}
KcStatus put_ComMsgCheck(_STDComm* self, KcBool v)
{
    return call(self, [&](StdComm& c) {
        c.setComMsgCheck(v != 0);
        return KC_S_OK;
    });
}
KcStatus get_SelectProtocol(_STDComm* self, int16_t* v)
{
    return call(self, [&](StdComm& c) { return out(v, c.selectProtocol()); });
}
KcStatus put_SelectProtocol(_STDComm* self, int16_t v)
{
    return call(self, [&](StdComm& c) {
        c.setSelectProtocol(v);
        return KC_S_OK;
    });
}
KcStatus get_LinePaced(_STDComm* self, KcBool* v)
{
    return call(self, [&](StdComm& c) { return out(v, toBool(c.linePaced())); });
}
KcStatus put_LinePaced(_STDComm* self, KcBool v)
{
    return call(self, [&](StdComm& c) {
        c.setLinePaced(v != 0);
        return KC_S_OK;
    });
}

// Entries are matched to _STDCommVtbl by position, so this order must follow the declaration
// exactly; moving an entry sends calls to the wrong member.
const _STDCommVtbl kStdCommVtbl = {
    QueryInterface,
    AddRef,
    Release,
    GetTypeInfoCount,
    GetTypeInfo,
    GetIDsOfNames,
    Invoke,
    get_Mewtcolflg,
    put_Mewtcolflg,
    get_ModASCflg,
    put_ModASCflg,
    get_ModRTUflg,
    put_ModRTUflg,
    get_ModRTUspeed,
    put_ModRTUspeed,
    get_BSuccessFlag,
    put_BSuccessFlag,
    RWcomm,
    RecvBufClear,
    SendBufClear,
    PortClose,
    put_OutputBuffer,
    get_OutputBuffer,
    get_InputBuffer,
    put_RecvError,
    get_RecvError,
    put_TimeOut,
    put_OutputBufSize,
    get_OutputBufSize,
    put_InputBufSize,
    get_InputBufSize,
    put_Flow,
    get_Flow,
    put_StopBit,
    get_StopBit,
    put_Pality,
    get_Pality,
    put_DataBit,
    get_DataBit,
    put_BaudRate,
    get_BaudRate,
    put_RThreshold,
    get_RThreshold,
    get_CommID,
    PortOpen,
    put_Port,
    get_Port,
    GetNData,
    isDataNum,
    get_EventsCheck,
    put_EventsCheck,
    get_ComMsgCheck,
    put_ComMsgCheck,
    get_SelectProtocol,
    put_SelectProtocol,
    get_LinePaced,
    put_LinePaced,
    get_PortDevice,
    put_PortDevice,
    get_OpenedDevice,
    SetFrameHook,
};

// The class factory is a static object; its references only count server locks.
KcStatus factoryQueryInterface(IKcClassFactory* self, const KcGuid* iid, void** result)
{
    if (!result)
        return KC_E_POINTER;
    // The factory is never freed, so a successful query only adds a lock.
    if (sameGuid(iid, kIidUnknown) || sameGuid(iid, kIidFactory)) {
        *result = self;
        ++g_locks;
        return KC_S_OK;
    }
    *result = nullptr;
    return KC_E_NOINTERFACE;
}
uint32_t factoryAddRef(IKcClassFactory*) { return static_cast<uint32_t>(++g_locks); }
uint32_t factoryRelease(IKcClassFactory*) { return static_cast<uint32_t>(--g_locks); }

// With refs at 1 after creation, QueryInterface raises the count to 2 and Release drops it to 1,
// which the caller owns. If the query fails, Release drops it to 0 and deletes the object, and
// *result stays null.
KcStatus factoryCreateInstance(IKcClassFactory*, void* outer, const KcGuid* iid, void** result)
{
    if (!result)
        return KC_E_POINTER;
    *result = nullptr;
    // Aggregation is refused, so any non-null outer fails before allocation.
    if (outer)
        return KC_CLASS_E_NOAGGREGATION;
    Object* obj = nullptr;
    try {
        obj = new Object{{&kStdCommVtbl}, new Impl};
    } catch (...) {
        // obj is still null when new throws, so this delete does nothing.
        delete obj;
        return KC_E_OUTOFMEMORY;
    }
    ++g_objects;
    const KcStatus st = QueryInterface(&obj->iface, iid, result);
    Release(&obj->iface); // the creation reference; the caller holds its own
    return st;
}

KcStatus factoryLockServer(IKcClassFactory*, KcBool lock)
{
    if (lock)
        ++g_locks;
    else
        --g_locks;
    return KC_S_OK;
}

const IKcClassFactoryVtbl kFactoryVtbl = {factoryQueryInterface, factoryAddRef, factoryRelease, factoryCreateInstance,
                                          factoryLockServer};
IKcClassFactory g_factory{&kFactoryVtbl};

std::string guidText(const KcGuid& g)
{
    char buf[40];
    // Uppercase braced form: 38 characters plus NUL, which fits in 40.
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
                  g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return buf;
}

std::string classesFolder()
{
    // A non-empty XDG_CONFIG_HOME wins; otherwise $HOME/.config is used. With neither, the empty
    // result makes registration and unregistration fail.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (xdg && *xdg)
        base = xdg;
    else if (home && *home)
        base = std::string(home) + "/.config";
    else
        return {};
    return base + "/korrin/classes";
}

bool makeFolders(const std::string& path)
{
    // Each prefix ending at a '/' or at the end is created in turn; starting at 1 skips the root
    // of an absolute path. "/a/b" makes "/a" then "/a/b", and EEXIST counts as success.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string part = path.substr(0, pos);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" {

KcString KcStringAlloc(const char* bytes, uint32_t length)
{
    // Layout: a uint32_t length, the bytes, then a NUL. The returned pointer is just past the
    // length, so it also reads as a C string. bytes is not read when length is 0.
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + length + 1));
    if (!block)
        return nullptr;
    std::memcpy(block, &length, sizeof length);
    if (length)
        std::memcpy(block + sizeof length, bytes, length);
    block[sizeof length + length] = '\0';
    return block + sizeof length;
}

void KcStringFree(KcString s)
{
    // Steps back over the length prefix, so only pointers from KcStringAlloc may be passed.
    if (s)
        std::free(s - sizeof(uint32_t));
}

uint32_t KcStringLength(KcString s)
{
    if (!s)
        return 0;
    uint32_t length = 0;
    std::memcpy(&length, s - sizeof length, sizeof length);
    return length;
}

KcStatus DllGetClassObject(const KcGuid* clsid, const KcGuid* iid, void** result)
{
    if (!result)
        return KC_E_POINTER;
    *result = nullptr;
    // Only the STDComm class is served; a success takes a factory lock through
    // factoryQueryInterface.
    if (!sameGuid(clsid, kClsid))
        return KC_CLASS_E_CLASSNOTAVAILABLE;
    return factoryQueryInterface(&g_factory, iid, result);
}

// Returns KC_S_FALSE while any object or lock is still held.
KcStatus DllCanUnloadNow(void) { return (g_objects == 0 && g_locks == 0) ? KC_S_OK : KC_S_FALSE; }

KcStatus DllRegisterServer(void)
{
    Dl_info info{};
    // dladdr on a function in this library finds the library file; realpath then makes the
    // recorded path absolute.
    if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 || !info.dli_fname)
        return KC_SELFREG_E_CLASS;
    char* resolved = realpath(info.dli_fname, nullptr);
    if (!resolved)
        return KC_SELFREG_E_CLASS;
    const std::string library = resolved;
    std::free(resolved);
    const std::string folder = classesFolder();
    if (folder.empty() || !makeFolders(folder))
        return KC_SELFREG_E_CLASS;
    const std::string file = folder + "/" + guidText(kClsid);
    // The entry is written to a .tmp file and renamed into place, so readers see either the old
    // file or the new one. fprintf's result is not checked, but a failing fclose or rename removes
    // the temp file.
    const std::string temp = file + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f)
        return KC_SELFREG_E_CLASS;
    std::fprintf(f, "class=STDComm\nlibrary=%s\ninterface=%s\ntypelib=%s\ndescription=%s\n", library.c_str(),
                 guidText(kIidStdComm).c_str(), KORRIN_TYPELIB_NAME, KORRIN_TYPELIB_DESCRIPTION);
    const bool ok = std::fclose(f) == 0 && std::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        return KC_SELFREG_E_CLASS;
    }
    return KC_S_OK;
}

KcStatus DllUnregisterServer(void)
{
    const std::string folder = classesFolder();
    if (folder.empty())
        return KC_SELFREG_E_CLASS;
    const std::string file = folder + "/" + guidText(kClsid);
    // A missing entry counts as success, so unregistering twice still returns KC_S_OK.
    if (std::remove(file.c_str()) != 0 && errno != ENOENT)
        return KC_SELFREG_E_CLASS;
    return KC_S_OK;
}

KcStatus KorrinGetErrorInfo(int32_t* number, KcString* description)
{
    // Reading consumes the error: a second call returns KC_S_FALSE. Null out pointers skip their
    // fields, but the error is still cleared, and the description must be freed by the caller.
    if (!t_hasError)
        return KC_S_FALSE;
    if (number)
        *number = t_error.number;
    if (description)
        *description = KcStringAlloc(t_error.description.data(), static_cast<uint32_t>(t_error.description.size()));
    t_hasError = false;
    return KC_S_OK;
}

KcStatus KorrinGetErrorDetail(KcErrorDetail* detail)
{
    if (!detail)
        return KC_E_POINTER;
    if (!t_hasError)
        return KC_S_FALSE;
    // Empty texts come back as null rather than as allocated empty strings.
    auto textOf = [](const std::string& value) {
        return value.empty() ? nullptr : KcStringAlloc(value.data(), static_cast<uint32_t>(value.size()));
    };
    detail->number = t_error.number;
    detail->cause = t_error.cause;
    detail->systemError = t_error.systemError;
    detail->reason = textOf(t_error.reason);
    detail->device = textOf(t_error.device);
    detail->description = textOf(t_error.description);
    t_hasError = false;
    return KC_S_OK;
}

KcStatus KorrinDeviceForPort(int32_t number, KcString* device)
{
    if (!device)
        return KC_E_POINTER;
    // Only port numbers 1 to 8 are mapped; any other number returns KC_E_FAIL.
    if (number < 1 || number > 8)
        return KC_E_FAIL;
    return putText(device, korrin::devicePathForPort(number));
}

// A null pointer resets every hook, which brings back the stderr fallback for messages.
void KorrinSetHostHooks(const KorrinHostHooks* hooks) { g_hooks = hooks ? *hooks : KorrinHostHooks{}; }

} // extern "C"
