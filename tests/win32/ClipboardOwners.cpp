/*
 * Stands in for other programs at the clipboard. TRenderingOwner's hidden window promises CF_TEXT
 * without data and answers each render request from its list. THolder and THalfMadeCopy each start
 * a thread that opens the clipboard and then parks on a manual-reset event. Their constructors
 * return only after that thread signals it has reached its holding point. Their destructors signal
 * the release and join the thread.
 */
#include "ClipboardOwners.h"

#include <gtest/gtest.h>

#include <utility>

namespace quillbox::win32::test {

TRenderingOwner::TRenderingOwner(std::vector<std::optional<std::string>> renders) : FRenders(std::move(renders))
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Proc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuillboxTestRenderingOwner";
    ::RegisterClassW(&windowClass);
    // Proc finds the object through GWLP_USERDATA, which is set only after creation; messages sent
    // before then see null and go to DefWindowProcW.
    FWindow.Reset(::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    windowClass.hInstance, nullptr));
    ::SetWindowLongPtrW(FWindow.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void TRenderingOwner::Offer(const std::vector<TFormat>& markers)
{
    ASSERT_TRUE(::OpenClipboard(FWindow.Get()));
    ::EmptyClipboard();
    ::SetClipboardData(CF_TEXT, nullptr);
    for (const TFormat& marker : markers)
        ::SetClipboardData(::RegisterClipboardFormatW(marker.Registered), Block(marker.Bytes));
    ::CloseClipboard();
}

LRESULT CALLBACK TRenderingOwner::Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<TRenderingOwner*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (self == nullptr || msg != WM_RENDERFORMAT || wParam != CF_TEXT)
        return ::DefWindowProcW(wnd, msg, wParam, lParam);
    // Each request consumes one entry: with renders {nullopt, nullopt, "later"}, only the third
    // request places text. Asked counts every request, including those past the end.
    const auto at = static_cast<std::size_t>(self->FAsked++);
    if (at < self->FRenders.size() && self->FRenders[at])
        ::SetClipboardData(CF_TEXT, Block(*self->FRenders[at] + '\0'));
    return 0;
}

THolder::THolder()
    : FOpened(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), FRelease(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    FThread = std::thread([this] {
        const TUniqueWindow owner(
            ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
        // The flag lets the thread close only what it opened; the event is set either way, so the
        // constructor never waits forever.
        const bool opened = ::OpenClipboard(owner.Get()) != FALSE;
        ::SetEvent(FOpened.Get());
        ::WaitForSingleObject(FRelease.Get(), INFINITE);
        if (opened)
            ::CloseClipboard();
    });
    ::WaitForSingleObject(FOpened.Get(), INFINITE);
}

THolder::~THolder()
{
    // Releasing first lets the thread close the clipboard and return, so join cannot hang when the
    // test never released.
    Release();
    FThread.join();
}

THalfMadeCopy::THalfMadeCopy(std::string first, std::string last)
    : FHalfway(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), FFinish(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    FThread = std::thread([this, first = std::move(first), last = std::move(last)] {
        const bool opened = ::OpenClipboard(nullptr) != FALSE;
        if (opened) {
            ::EmptyClipboard();
            ::SetClipboardData(CF_TEXT, Block(first + '\0'));
        }
        ::SetEvent(FHalfway.Get());
        ::WaitForSingleObject(FFinish.Get(), INFINITE);
        // `last` replaces `first` under the same CF_TEXT before the close, so a reader that waits
        // for the close sees only `last`.
        if (opened) {
            ::SetClipboardData(CF_TEXT, Block(last + '\0'));
            ::CloseClipboard();
        }
    });
    ::WaitForSingleObject(FHalfway.Get(), INFINITE);
}

THalfMadeCopy::~THalfMadeCopy()
{
    Finish();
    FThread.join();
}

} // namespace quillbox::win32::test
