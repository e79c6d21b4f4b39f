/*
 * Wraps the communication library's component object. The constructor gets a class factory,
 * creates one instance through it and releases the factory; every member then calls through that
 * instance's interface table. Each status passes through check, which turns a failure into a
 * CommError carrying the library's error detail when it can be read. Strings cross the boundary as
 * library-allocated counted strings held by Text, which frees them on every path, including a
 * throw. The frame hook forwards frames to a std::function kept on the heap, so its address stays
 * fixed while the library holds it as context.
 */
#include "std_comm_client.h"

#include "korrin/korrin_comm.h"

#include <memory>

namespace vantrel {

namespace {

std::string takeText(KcString text)
{
    // The length is passed explicitly, so embedded null characters survive the copy; the string is
    // freed afterwards, so the caller owns nothing.
    std::string out(text ? text : "", KcStringLength(text));
    KcStringFree(text);
    return out;
}

// Returns on success. Otherwise it reads the library's last error detail and throws all of it,
// taking and freeing its three strings; if even the detail cannot be read, only the status and a
// fixed message are thrown.
void check(KcStatus status)
{
    if (status == KC_S_OK)
        return;
    KcErrorDetail detail{};
    if (KorrinGetErrorDetail(&detail) == KC_S_OK) {
        throw CommError{detail.number,      takeText(detail.description), detail.cause,
                        detail.systemError, takeText(detail.reason),      takeText(detail.device)};
    }
    throw CommError{status, "The communication component failed."};
}

// A counted string owned for the length of one call.
class Text {
public:
    Text() = default;
    explicit Text(const std::string& s) : m_s(KcStringAlloc(s.data(), static_cast<uint32_t>(s.size()))) {}
    // Frees whatever string the slot holds, whether this object allocated it or the library filled
    // it through out().
    ~Text() { KcStringFree(m_s); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    // Inputs of RWcomm, GetNData and isDataNum also go through this pointer, so the string in the
    // slot after the call is the one the destructor frees.
    KcString* out() { return &m_s; }
    KcString get() const { return m_s; }
    // A null string reads as empty text.
    std::string str() const { return m_s ? std::string(m_s, KcStringLength(m_s)) : std::string(); }

private:
    KcString m_s = nullptr;
};

// Any nonzero value counts as true, not only KC_TRUE.
bool fromBool(KcBool b) { return b != KC_FALSE; }
KcBool toBool(bool b) { return b ? KC_TRUE : KC_FALSE; }

} // namespace

StdCommClient::StdCommClient()
{
    const KcGuid clsid = KORRIN_CLSID_STDCOMM;
    const KcGuid iidFactory = KORRIN_IID_ICLASSFACTORY;
    const KcGuid iid = KORRIN_IID_STDCOMM;
    IKcClassFactory* factory = nullptr;
    // A failure here throws before anything has been obtained that would need releasing.
    check(DllGetClassObject(&clsid, &iidFactory, reinterpret_cast<void**>(&factory)));
    const KcStatus st = factory->vtbl->CreateInstance(factory, nullptr, &iid, reinterpret_cast<void**>(&m_obj));
    // The factory is released before the creation status is checked, so a failed CreateInstance
    // still frees it.
    factory->vtbl->Release(factory);
    check(st);
}

StdCommClient::~StdCommClient()
{
    // Releases the single reference the constructor obtained.
    if (m_obj)
        m_obj->vtbl->Release(m_obj);
}

// Shorthand for the instance's interface table; it is undefined again before setFrameHook, which
// spells the table out.
#define VT m_obj->vtbl

bool StdCommClient::mewtcolflg() const
{
    KcBool b = 0;
    check(VT->get_Mewtcolflg(m_obj, &b));
    return fromBool(b);
}
bool StdCommClient::modASCflg() const
{
    KcBool b = 0;
    check(VT->get_ModASCflg(m_obj, &b));
    return fromBool(b);
}
bool StdCommClient::modRTUflg() const
{
    KcBool b = 0;
    check(VT->get_ModRTUflg(m_obj, &b));
    return fromBool(b);
}
int16_t StdCommClient::modRTUspeed() const
{
    int16_t v = 0;
    check(VT->get_ModRTUspeed(m_obj, &v));
    return v;
}

std::string StdCommClient::RWcomm(const std::string& addr, const std::string& subAddr, const std::string& cmdType,
                                  const std::string& item, const std::string& data, int16_t tries)
{
    // Every argument is copied into a library string for the call, and the result stays null and
    // reads as empty if the library sets nothing.
    Text a(addr), s(subAddr), c(cmdType), i(item), d(data), result;
    // tries goes by pointer to a local copy, so the caller's value is never changed.
    int16_t t = tries;
    check(VT->RWcomm(m_obj, a.out(), s.out(), c.out(), i.out(), d.out(), &t, result.out()));
    return result.str();
}

void StdCommClient::RecvBufClear() { check(VT->RecvBufClear(m_obj)); }
void StdCommClient::SendBufClear() { check(VT->SendBufClear(m_obj)); }
void StdCommClient::PortClose() { check(VT->PortClose(m_obj)); }

// Defines a setter and a getter for one text property: the setter passes a temporary library
// string, and the getter lets the library fill an empty Text and copies it out.
#define TEXT_MEMBERS(Name, setter, getter)                                                                             \
    void StdCommClient::setter(const std::string& text)                                                                \
    {                                                                                                                  \
        Text t(text);                                                                                                  \
        check(VT->put_##Name(m_obj, t.get()));                                                                         \
    }                                                                                                                  \
    std::string StdCommClient::getter() const                                                                          \
    {                                                                                                                  \
        Text t;                                                                                                        \
        check(VT->get_##Name(m_obj, t.out()));                                                                         \
        return t.str();                                                                                                \
    }
// The same pair for a 32-bit integer property, read into a zeroed local.
#define LONG_MEMBERS(Name, setter, getter)                                                                             \
    void StdCommClient::setter(int32_t value) { check(VT->put_##Name(m_obj, value)); }                                 \
    int32_t StdCommClient::getter() const                                                                              \
    {                                                                                                                  \
        int32_t v = 0;                                                                                                 \
        check(VT->get_##Name(m_obj, &v));                                                                              \
        return v;                                                                                                      \
    }

// Nine text and three integer properties get their pairs here; both macros are undefined right
// after.
TEXT_MEMBERS(OutputBuffer, setOutputBuffer, outputBuffer)
TEXT_MEMBERS(RecvError, setRecvError, recvError)
TEXT_MEMBERS(Flow, setFlow, flow)
TEXT_MEMBERS(StopBit, setStopBit, stopBit)
TEXT_MEMBERS(Pality, setPality, pality)
TEXT_MEMBERS(DataBit, setDataBit, dataBit)
TEXT_MEMBERS(BaudRate, setBaudRate, baudRate)
TEXT_MEMBERS(Port, setPort, port)
TEXT_MEMBERS(PortDevice, setPortDevice, portDevice)
LONG_MEMBERS(OutputBufSize, setOutputBufSize, outputBufSize)
LONG_MEMBERS(InputBufSize, setInputBufSize, inputBufSize)
LONG_MEMBERS(RThreshold, setRThreshold, rThreshold)
#undef TEXT_MEMBERS
#undef LONG_MEMBERS

std::string StdCommClient::inputBuffer()
{
    // inputBuffer is declared without const, so it is written out by hand with the same steps as a
    // generated text getter.
    Text t;
    check(VT->get_InputBuffer(m_obj, t.out()));
    return t.str();
}

void StdCommClient::setTimeOut(int32_t ms) { check(VT->put_TimeOut(m_obj, ms)); }

int32_t StdCommClient::commId() const
{
    int32_t v = 0;
    check(VT->get_CommID(m_obj, &v));
    return v;
}

// Returns the library's answer on whether the port opened; a failing status throws instead of
// returning false.
bool StdCommClient::PortOpen()
{
    KcBool b = 0;
    check(VT->PortOpen(m_obj, &b));
    return fromBool(b);
}

std::string StdCommClient::GetNData(const std::string& reply, int16_t n) const
{
    Text r(reply), result;
    // n goes by pointer to a local copy, as tries does in RWcomm.
    int16_t k = n;
    check(VT->GetNData(m_obj, r.out(), &k, result.out()));
    return result.str();
}

int16_t StdCommClient::isDataNum(const std::string& reply) const
{
    Text r(reply);
    int16_t v = 0;
    check(VT->isDataNum(m_obj, r.out(), &v));
    return v;
}

bool StdCommClient::eventsCheck() const
{
    KcBool b = 0;
    check(VT->get_EventsCheck(m_obj, &b));
    return fromBool(b);
}
void StdCommClient::setEventsCheck(bool on) { check(VT->put_EventsCheck(m_obj, toBool(on))); }
bool StdCommClient::comMsgCheck() const
{
    KcBool b = 0;
    check(VT->get_ComMsgCheck(m_obj, &b));
    return fromBool(b);
}
void StdCommClient::setComMsgCheck(bool on) { check(VT->put_ComMsgCheck(m_obj, toBool(on))); }
int16_t StdCommClient::selectProtocol() const
{
    int16_t v = 0;
    check(VT->get_SelectProtocol(m_obj, &v));
    return v;
}
void StdCommClient::setSelectProtocol(int16_t value) { check(VT->put_SelectProtocol(m_obj, value)); }
bool StdCommClient::linePaced() const
{
    KcBool b = 0;
    check(VT->get_LinePaced(m_obj, &b));
    return fromBool(b);
}
void StdCommClient::setLinePaced(bool paced) { check(VT->put_LinePaced(m_obj, toBool(paced))); }
std::string StdCommClient::openedDevice() const
{
    Text t;
    check(VT->get_OpenedDevice(m_obj, t.out()));
    return t.str();
}

#undef VT

void StdCommClient::setFrameHook(std::function<void(const LineFrame&)> hook)
{
    // Each call allocates a new holder whose address becomes the library's context; an empty
    // function still replaces the holder.
    m_frameHook = std::make_unique<std::function<void(const LineFrame&)>>(std::move(hook));
    if (!*m_frameHook) {
        // Two nulls clear the library's hook, so no frame reaches the empty function.
        check(m_obj->vtbl->SetFrameHook(m_obj, nullptr, nullptr));
        return;
    }
    check(m_obj->vtbl->SetFrameHook(
        m_obj,
        [](void* context, const KcFrame* f) {
            // A captureless lambda converts to a plain function pointer; it recovers the
            // std::function from context and wraps the frame's bytes in a string_view that points
            // into the library's buffer.
            const auto& hook = *static_cast<std::function<void(const LineFrame&)>*>(context);
            hook(LineFrame{f->kind, f->attempt, f->elapsedUs, std::string_view(f->bytes, f->length)});
        },
        m_frameHook.get()));
}

std::string StdCommClient::deviceForPort(int number)
{
    Text t;
    // Asks the library itself, so the mapping follows the rule the library uses when PortOpen
    // runs.
    check(KorrinDeviceForPort(number, t.out()));
    return t.str();
}

} // namespace vantrel
