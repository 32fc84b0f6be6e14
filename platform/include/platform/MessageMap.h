// Message tables are static, one per class, searched in order: the first match wins, then the
// base class's table is searched. A class declares its table with DECLARE_MESSAGE_MAP() and
// defines it:
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WM_SYSCOMMAND()                               // void OnSysCommand(UINT nID, LPARAM)
//       ON_WM_PAINT()                                    // void OnPaint()
//       ON_WM_DESTROY()                                  // void OnDestroy()
//       ON_WM_QUERYDRAGICON()                            // HCURSOR OnQueryDragIcon()
//       ON_BN_CLICKED(IDOK, &CMyDlg::OnBnClickedOk)      // void f()
//       ON_CBN_SELCHANGE(1001, &CMyDlg::OnCbnSelchangeKey)
//       ON_NOTIFY(NM_DBLCLK, 1003, &CMyDlg::OnNMDblclkList)  // void f(NMHDR*, LRESULT*)
//       ON_MESSAGE(WM_USER + 1, &CMyDlg::OnMyMessage)    // LRESULT f(WPARAM, LPARAM)
//   END_MESSAGE_MAP()
//
// Every entry is checked at compile time: the member must exist, have the signature its
// macro asks for, and belong to the class or one of its bases.
#pragma once

#include "platform/WinDefs.h"

#include <type_traits>

class CCmdTarget;

namespace qm {

using MessageThunk = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MessageEntry {
    UINT message;  // The entry handles WM_COMMAND, WM_NOTIFY, WM_PAINT, ...; 0 ends the table.
    UINT code;     // WM_COMMAND and WM_NOTIFY match the notification code here; others leave 0.
    UINT id;       // WM_COMMAND and WM_NOTIFY match the control or command id here; others leave 0.
    MessageThunk handler;
};

struct MessageMap {
    const MessageMap* (*base)();  // The root has none (nullptr).
    const MessageEntry* entries;  // An entry whose message is 0 ends the table.
};

// Looks up (message, code, id) in the chain of tables of target's class; the first match wins.
// It returns nullptr when no table has an entry.
const MessageEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id);

namespace thunk {

template <class This, auto Fn> LRESULT Void(CCmdTarget* t, WPARAM, LPARAM)
{
    static_assert(std::is_convertible_v<decltype(Fn), void (This::*)()>, "this entry needs a handler 'void Handler()'");
    (static_cast<This*>(t)->*Fn)();
    return 0;
}

template <class This, auto Fn> LRESULT Notify(CCmdTarget* t, WPARAM, LPARAM l)
{
    static_assert(std::is_convertible_v<decltype(Fn), void (This::*)(NMHDR*, LRESULT*)>,
                  "ON_NOTIFY needs a handler 'void Handler(NMHDR* pNMHDR, LRESULT* pResult)'");
    LRESULT result = 0;
    (static_cast<This*>(t)->*Fn)(reinterpret_cast<NMHDR*>(l), &result);
    return result;
}

template <class This, auto Fn> LRESULT SysCommand(CCmdTarget* t, WPARAM w, LPARAM l)
{
    static_assert(std::is_convertible_v<decltype(Fn), void (This::*)(UINT, LPARAM)>,
                  "ON_WM_SYSCOMMAND needs 'void OnSysCommand(UINT nID, LPARAM lParam)'");
    (static_cast<This*>(t)->*Fn)(static_cast<UINT>(w), l);
    return 0;
}

template <class This, auto Fn> LRESULT QueryDragIcon(CCmdTarget* t, WPARAM, LPARAM)
{
    static_assert(std::is_convertible_v<decltype(Fn), HCURSOR (This::*)()>,
                  "ON_WM_QUERYDRAGICON needs 'HCURSOR OnQueryDragIcon()'");
    return reinterpret_cast<LRESULT>((static_cast<This*>(t)->*Fn)());
}

template <class This, auto Fn> LRESULT Message(CCmdTarget* t, WPARAM w, LPARAM l)
{
    static_assert(std::is_convertible_v<decltype(Fn), LRESULT (This::*)(WPARAM, LPARAM)>,
                  "ON_MESSAGE needs 'LRESULT Handler(WPARAM, LPARAM)'");
    return (static_cast<This*>(t)->*Fn)(w, l);
}

}  // namespace thunk
}  // namespace qm

// Every class that has a message table derives from this root.
class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    virtual const qm::MessageMap* GetMessageMap() const { return GetThisMessageMap(); }
    static const qm::MessageMap* GetThisMessageMap();

    // Runs the handler that the tables name for the message, and returns whether one did;
    // *pResult gets its result.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
};

#define DECLARE_MESSAGE_MAP()                                                                                                    \
public:                                                                                                                          \
    static const ::qm::MessageMap* GetThisMessageMap();                                                                          \
    const ::qm::MessageMap* GetMessageMap() const override;                                                                      \
                                                                                                                                 \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                                   \
    const ::qm::MessageMap* theClass::GetMessageMap() const                                                                      \
    {                                                                                                                            \
        return GetThisMessageMap();                                                                                              \
    }                                                                                                                            \
    const ::qm::MessageMap* theClass::GetThisMessageMap()                                                                        \
    {                                                                                                                            \
        using ThisClass = theClass;                                                                                              \
        using TheBaseClass = baseClass;                                                                                          \
        static_assert(std::is_base_of_v<TheBaseClass, ThisClass>);                                                               \
        static constexpr ::qm::MessageEntry entries[] = {

#define END_MESSAGE_MAP()                                                                                                        \
    {                                                                                                                            \
        0, 0, 0, nullptr                                                                                                         \
    }                                                                                                                            \
    }                                                                                                                            \
    ;                                                                                                                            \
    static constexpr ::qm::MessageMap map{&TheBaseClass::GetThisMessageMap, &entries[0]};                                        \
    return &map;                                                                                                                 \
    }

#define ON_COMMAND(id, memberFxn)                                                                                                \
    {WM_COMMAND, 0u, static_cast<UINT>(static_cast<WORD>(id)), &::qm::thunk::Void<ThisClass, memberFxn>},
#define ON_CONTROL(code, id, memberFxn)                                                                                          \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(static_cast<WORD>(id)), &::qm::thunk::Void<ThisClass, memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_NOTIFY(code, id, memberFxn)                                                                                           \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), &::qm::thunk::Notify<ThisClass, memberFxn>},
#define ON_MESSAGE(message, memberFxn) {static_cast<UINT>(message), 0u, 0u, &::qm::thunk::Message<ThisClass, memberFxn>},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0u, 0u, &::qm::thunk::SysCommand<ThisClass, &ThisClass::OnSysCommand>},
#define ON_WM_PAINT() {WM_PAINT, 0u, 0u, &::qm::thunk::Void<ThisClass, &ThisClass::OnPaint>},
#define ON_WM_DESTROY() {WM_DESTROY, 0u, 0u, &::qm::thunk::Void<ThisClass, &ThisClass::OnDestroy>},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0u, 0u, &::qm::thunk::QueryDragIcon<ThisClass, &ThisClass::OnQueryDragIcon>},
