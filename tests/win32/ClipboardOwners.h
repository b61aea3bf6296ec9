#pragma once

#include "ClipboardContent.h"

#include "platform/win32/Win32Handles.h"

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillbox::win32::test {

// Other programs at the clipboard, as the clipboard tests need them.

struct TEventTraits
{
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};
using TUniqueEvent = TUniqueHandle<TEventTraits>;

// A clipboard owner that renders CF_TEXT only on request (delayed rendering), answering each
// WM_RENDERFORMAT with the next of Renders: a text, or nothing for nullopt (and after the last).
class TRenderingOwner
{
public:
    explicit TRenderingOwner(std::vector<std::optional<std::string>> renders);
    TRenderingOwner(const TRenderingOwner&) = delete;
    TRenderingOwner& operator=(const TRenderingOwner&) = delete;
    ~TRenderingOwner() = default;

    // Offers CF_TEXT, and the markers given, as one change; the text is rendered when asked for.
    void Offer(const std::vector<TFormat>& markers = {});
    // The owner goes, and with it every format it had yet to render.
    void Leave() { FWindow.Reset(); }
    int Asked() const { return FAsked; }

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

    std::vector<std::optional<std::string>> FRenders;
    int FAsked = 0;
    TUniqueWindow FWindow;
};

// Another thread that opens the clipboard and keeps it open until told to close it. It opens it for a
// window of its own: Wine lets a second thread in while the holder opened it for no window.
class THolder
{
public:
    THolder();
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;
    ~THolder();
    void Release() { ::SetEvent(FRelease.Get()); }

private:
    TUniqueEvent FOpened;
    TUniqueEvent FRelease;
    std::thread FThread;
};

// Another thread that makes a copy in two steps, holding the clipboard between them as a program does
// that puts several formats: it empties the clipboard and puts `first`, waits to be told, then puts
// `last` in its place and closes. It opens the clipboard for no window, as most programs do.
class THalfMadeCopy
{
public:
    THalfMadeCopy(std::string first, std::string last);
    THalfMadeCopy(const THalfMadeCopy&) = delete;
    THalfMadeCopy& operator=(const THalfMadeCopy&) = delete;
    ~THalfMadeCopy();
    void Finish() { ::SetEvent(FFinish.Get()); }

private:
    TUniqueEvent FHalfway;
    TUniqueEvent FFinish;
    std::thread FThread;
};

} // namespace quillbox::win32::test
