// What one change on the clipboard gives the capture: the text in which form, a marked copy never
// read, and a text its owner renders only when asked.
#include "ClipboardContent.h"
#include "ClipboardOwners.h"
#include "TestWindows.h"

#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

namespace quillbox::win32::test {

TEST(Win32Clipboard, TextIsTheAnsiBytesUpToTheFirstZero)
{
    const struct
    {
        const char* Name;
        UINT Format;
        std::string Put;
        TAnswer Expected;
    } cases[] = {
        {"8-bit text, byte for byte", CF_TEXT, std::string("\x93\xfa\x96\x7b\r\n\0", 7), Clip("\x93\xfa\x96\x7b\r\n")},
        {"an embedded zero ends the text", CF_TEXT, std::string("abc\0def\0", 8), Clip("abc")},
        {"Unicode text, converted by the system", CF_UNICODETEXT, Utf16Bytes(L"日本語 text"),
         Clip(Ansi(L"日本語 text"))},
        // What the code page lacks would become "?" (or é a plain e): the Unicode text goes as UTF-8.
        {"Unicode text the code page cannot hold", CF_UNICODETEXT, Utf16Bytes(L"smile 😀 shalom שלום café"),
         Clip("\xEF\xBB\xBF" + quillbox::win32::WideToUtf8(L"smile 😀 shalom שלום café"))},
        {"an empty text is no clip", CF_TEXT, std::string("\0", 1), KNoClip},
        {"a zero first is no clip", CF_TEXT, std::string("\0after", 6), KNoClip},
        {"no text format", ::RegisterClipboardFormatW(L"Quillbox test format"), "not text", KNoClip},
    };
    TWin32Clipboard clipboard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PutOnClipboard(c.Format, c.Put);
        EXPECT_EQ(Notify(clipboard), c.Expected);
    }
    EmptyTheClipboard();
    EXPECT_EQ(Notify(clipboard), KNoClip);
}

TEST(Win32Clipboard, AMarkedCopyIsNeverRead)
{
    const struct
    {
        const char* Name;
        std::vector<TFormat> Markers;
        TAnswer Expected;
    } cases[] = {
        {"ExcludeClipboardContentFromMonitorProcessing", {{KExclude, ""}}, KMarked},
        {"Clipboard Viewer Ignore", {{KIgnore, ""}}, KMarked},
        {"CanIncludeInClipboardHistory of zero", {{KHistory, Dword(0)}}, KMarked},
        {"CanIncludeInClipboardHistory of one", {{KHistory, Dword(1)}}, Clip("rendered")},
        {"CanIncludeInClipboardHistory too short", {{KHistory, "\0"}}, Clip("rendered")},
        {"no marker", {}, Clip("rendered")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWin32Clipboard clipboard;
        TRenderingOwner owner({"rendered"});
        owner.Offer(c.Markers);
        EXPECT_EQ(Notify(clipboard), c.Expected);
        // The owner renders the text only for a read: a marked text was never asked for.
        EXPECT_EQ(owner.Asked(), c.Expected.DoNotRecord ? 0 : 1);
    }
}

// A text offered by an owner that renders it on request may come late or not at all.
TEST(Win32Clipboard, ATextRenderedOnRequest)
{
    using TRenders = std::vector<std::optional<std::string>>;
    const struct
    {
        const char* Name;
        TRenders Renders;
        bool OwnerLeaves;
        TAnswer Expected;
    } cases[] = {
        {"rendered when asked", {"at once"}, false, Clip("at once")},
        {"rendered when asked again", {std::nullopt, std::nullopt, "later"}, false, Clip("later")},
        {"never rendered: no clip, never an empty one", {}, false, KNoClip},
        {"rendered empty", {""}, false, KNoClip},
        {"gone with its owner before the read", {"never asked"}, true, KNoClip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWin32Clipboard clipboard;
        TRenderingOwner owner(c.Renders);
        owner.Offer();
        if (c.OwnerLeaves)
            owner.Leave();
        EXPECT_EQ(Notify(clipboard), c.Expected);
    }
}

} // namespace quillbox::win32::test
